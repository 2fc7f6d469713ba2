#include "service/store/session_table.h"

#include <algorithm>

#include "service/common/text_codec.h"
#include "service/store/password_hash.h"

namespace zem::service {

SessionTable::SessionTable(std::chrono::seconds idleLimit, std::size_t capacity)
    : idleLimit_(idleLimit), capacity_(std::max<std::size_t>(capacity, 1)) {}

std::string NewSessionId() {
    auto random = RandomBytes(32);
    if (!random) return {};
    return EncodeHex(reinterpret_cast<const std::uint8_t*>(random->data()), random->size());
}

std::string SessionTable::Create(std::string serial, std::shared_ptr<const Catalog> catalog) {
    std::string id = NewSessionId();
    if (id.empty()) return {};
    Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    if (sessions_.size() >= capacity_) DropExpired(now);
    if (sessions_.size() >= capacity_) {
        // Full of live sessions: the one idle longest makes room.
        auto oldest = std::min_element(sessions_.begin(), sessions_.end(), [](auto& a, auto& b) {
            return a.second.lastUsed < b.second.lastUsed;
        });
        sessions_.erase(oldest);
    }
    Session session;
    session.serial = std::move(serial);
    session.catalog = std::move(catalog);
    session.lastUsed = now;
    sessions_.emplace(id, std::move(session));
    return id;
}

bool SessionTable::With(std::string_view id, const std::function<void(Session&)>& use) {
    Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(std::string(id));
    if (it == sessions_.end()) return false;
    if (now - it->second.lastUsed > idleLimit_) {
        sessions_.erase(it);
        return false;
    }
    it->second.lastUsed = now;
    use(it->second);
    return true;
}

std::size_t SessionTable::Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sessions_.size();
}

void SessionTable::DropExpired(Clock::time_point now) {
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (now - it->second.lastUsed > idleLimit_)
            it = sessions_.erase(it);
        else
            ++it;
    }
}

std::optional<std::string> CookieValue(std::string_view header, std::string_view name) {
    std::size_t start = 0;
    while (start < header.size()) {
        std::size_t end = header.find(';', start);
        if (end == std::string_view::npos) end = header.size();
        std::string_view pair = header.substr(start, end - start);
        start = end + 1;
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
            return std::string(pair.substr(equals + 1));
        }
    }
    return std::nullopt;
}

}  // namespace zem::service
