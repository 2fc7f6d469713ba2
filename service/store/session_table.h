// Login sessions: a random, unguessable id (the cookie) bound to the serial number and to
// the catalog load whose file list the login answered. Any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "service/catalog/catalog.h"

namespace zem::service {

inline constexpr std::string_view kSessionCookie = "ZEMSESSION";

struct Session {
    std::string serial;
    std::shared_ptr<const Catalog> catalog;  // the list indices refer to this load
    bool listOpen = true;                    // until the closing notice
    // Folder below the serial's log folder for the next uploads ("" is the top); nullopt
    // after a refused announcement, so later files are not stored in the wrong place.
    std::optional<std::string> logDir = std::string();
    std::chrono::steady_clock::time_point lastUsed;
};

class SessionStore {
  public:
    virtual ~SessionStore() = default;
    // The new session's id; empty when no id could be made or stored.
    virtual std::string Create(std::string serial, std::shared_ptr<const Catalog> catalog) = 0;
    // Runs `use` on the live session, alone (keep it short); what it changes is kept. False
    // when the id names no session, it expired, or its list can no longer be served.
    virtual bool With(std::string_view id, const std::function<void(Session&)>& use) = 0;
};

// A new session id: 32 random bytes in hex; empty when the random source fails.
std::string NewSessionId();

// The sessions of one instance, in memory.
class SessionTable final : public SessionStore {
  public:
    using Clock = std::chrono::steady_clock;
    SessionTable(std::chrono::seconds idleLimit, std::size_t capacity);

    std::string Create(std::string serial, std::shared_ptr<const Catalog> catalog) override;
    bool With(std::string_view id, const std::function<void(Session&)>& use) override;

    std::size_t Size();

  private:
    void DropExpired(Clock::time_point now);

    std::chrono::seconds idleLimit_;
    std::size_t capacity_;
    std::mutex mutex_;
    std::unordered_map<std::string, Session> sessions_;
};

// The value of cookie `name` in a Cookie header, or nullopt.
std::optional<std::string> CookieValue(std::string_view header, std::string_view name);

}  // namespace zem::service
