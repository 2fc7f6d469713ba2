#include "service/admin_commands.h"

#include <string>

#include "service/store/account_store.h"
#include "service/store/postgres_store.h"

namespace zem::service {

namespace {

std::unique_ptr<AccountStore> OpenStore(const std::filesystem::path& dataDir,
                                        const std::string& url, std::ostream& err) {
    std::string error;
    std::unique_ptr<AccountStore> store =
        url.empty() ? AccountStore::Open(dataDir, error)
                    : OpenPostgresStores(url, nullptr, std::chrono::seconds(1), 1, error).accounts;
    if (!store) err << "zem-service: " << error << "\n";
    return store;
}

}  // namespace

int RunAccountAdd(const AccountAddCommand& command, std::istream& in, std::ostream& out,
                  std::ostream& err) {
    if (!IsValidSerial(command.serial)) {
        err << "zem-service: a serial number is 1-64 letters, digits, '.', '_' or '-', "
               "starting with a letter or digit\n";
        return 1;
    }
    std::string password = command.password;
    // "-" keeps the password out of the process list and the shell's history.
    if (password == "-" && !std::getline(in, password)) password.clear();
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty() || password.size() > 1024) {
        err << "zem-service: the password must have 1 to 1024 bytes\n";
        return 1;
    }
    auto store = OpenStore(command.dataDir, command.store, err);
    if (!store) return 1;
    auto hash = MakePasswordHash(password);
    if (!hash) {
        err << "zem-service: no random salt available\n";
        return 1;
    }
    AccountState state = command.registered ? AccountState::Confirmed : AccountState::Unregistered;
    StoreResult result = store->Add(command.serial, *hash, state);
    if (result == StoreResult::Exists) {
        err << "zem-service: account " << command.serial << " exists already\n";
        return 1;
    }
    if (result != StoreResult::Ok) {
        err << "zem-service: the account could not be stored\n";
        return 1;
    }
    out << "added " << command.serial << " (" << AccountStateName(state) << ")\n";
    return 0;
}

int RunAccountConfirm(const AccountConfirmCommand& command, std::ostream& out, std::ostream& err) {
    auto store = OpenStore(command.dataDir, command.store, err);
    if (!store) return 1;
    switch (store->Confirm(command.serial)) {
        case StoreResult::Ok:
            out << "confirmed " << command.serial << "\n";
            return 0;
        case StoreResult::NotFound:
            err << "zem-service: no account " << command.serial << "\n";
            return 1;
        case StoreResult::NotRegistered:
            err << "zem-service: account " << command.serial << " has not registered\n";
            return 1;
        default:
            err << "zem-service: the account could not be changed\n";
            return 1;
    }
}

int RunAccountList(const AccountListCommand& command, std::ostream& out, std::ostream& err) {
    auto store = OpenStore(command.dataDir, command.store, err);
    if (!store) return 1;
    auto accounts = store->List();
    if (!accounts) {
        err << "zem-service: the accounts could not be read\n";
        return 1;
    }
    out << "serial\tstate\tcreated\tregistrations\tlast registration\n";
    for (const AccountSummary& account : *accounts) {
        out << account.serial << "\t" << AccountStateName(account.state) << "\t" << account.created
            << "\t" << account.registrations << "\t"
            << (account.lastRegistered.empty() ? "-" : account.lastRegistered) << "\n";
    }
    return 0;
}

}  // namespace zem::service
