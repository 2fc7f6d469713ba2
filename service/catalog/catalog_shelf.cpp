#include "service/catalog/catalog_shelf.h"

namespace zem::service {

CatalogShelf::CatalogShelf(std::shared_ptr<const Catalog> current) : current_(std::move(current)) {}

std::shared_ptr<const Catalog> CatalogShelf::Current() {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_;
}

void CatalogShelf::Replace(std::shared_ptr<const Catalog> catalog) {
    std::lock_guard<std::mutex> lock(mutex_);
    earlier_.push_front(std::move(current_));
    if (earlier_.size() > kKept) earlier_.pop_back();
    current_ = std::move(catalog);
}

std::shared_ptr<const Catalog> CatalogShelf::Find(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_ && current_->key == key) return current_;
    for (const auto& load : earlier_) {
        if (load && load->key == key) return load;
    }
    return nullptr;
}

}  // namespace zem::service
