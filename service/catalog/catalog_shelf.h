// The catalog load in use and the earlier loads of this run, by their list's key, so that a
// session is served from the list it logged in with even when it was made on another
// instance (which has the same load when it reads the same catalog). Any thread.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "service/catalog/catalog.h"

namespace zem::service {

class CatalogShelf {
  public:
    explicit CatalogShelf(std::shared_ptr<const Catalog> current);

    std::shared_ptr<const Catalog> Current();
    void Replace(std::shared_ptr<const Catalog> catalog);
    // The load whose list has this key; null when this run never had it.
    std::shared_ptr<const Catalog> Find(const std::string& key);

  private:
    static constexpr std::size_t kKept = 16;
    std::mutex mutex_;
    std::shared_ptr<const Catalog> current_;
    std::deque<std::shared_ptr<const Catalog>> earlier_;
};

}  // namespace zem::service
