#include "service/command_line.h"

#include <charconv>
#include <functional>
#include <map>

namespace zem::service {

namespace {

struct Arguments {
    std::map<std::string, std::string> options;  // "--name" -> value
    std::vector<std::string> flags;              // options without a value
    std::vector<std::string> positional;
};

bool TakesValue(const std::string& option) {
    return option == "--catalog" || option == "--data" || option == "--listen" ||
           option == "--site-url" || option == "--threads" || option == "--login-fail-limit" ||
           option == "--login-fail-limit-address" || option == "--login-fail-window" ||
           option == "--max-per-address" || option == "--idle-timeout" ||
           option == "--request-timeout" || option == "--store" || option == "--trust-proxy" ||
           option == "--accel-redirect" || option == "--answer-buffer-kib";
}

std::optional<Arguments> Split(const std::vector<std::string>& args, std::size_t first,
                               std::string& error) {
    Arguments split;
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0) {
            split.positional.push_back(arg);
        } else if (!TakesValue(arg)) {
            split.flags.push_back(arg);
        } else if (i + 1 >= args.size() || split.options.count(arg)) {
            error = arg + " needs one value";
            return std::nullopt;
        } else {
            split.options[arg] = args[++i];
        }
    }
    return split;
}

std::optional<int> ParseNumber(const std::string& text, int low, int high) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
        value > high) {
        return std::nullopt;
    }
    return value;
}

bool ParseListen(const std::string& text, ServiceOptions& options) {
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    auto port = ParseNumber(text.substr(colon + 1), 0, 65535);
    if (!port) return false;
    options.listenHost = host;
    options.listenPort = *port;
    return true;
}

// The URL is repeated in answers that the program only accepts with "http://".
bool ParseSiteUrl(std::string text, ServiceOptions& options) {
    if (text.rfind("http://", 0) != 0 || text.size() <= 7 || text.size() > 200) return false;
    for (char c : text) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    }
    while (text.back() == '/') text.pop_back();
    options.siteUrl = text;
    return true;
}

// The bounds on logins and connections; 0 turns a count bound off.
template <typename Get>
ParsedCommand ParseBounds(const Get& get, ServeCommand& serve) {
    struct Bound {
        const char* option;
        int low;
        int high;
        std::function<void(int)> apply;
    };
    ServiceOptions& options = serve.options;
    const Bound bounds[] = {
        {"--login-fail-limit", 0, 1'000'000,
         [&](int v) { options.logins.failuresPerSerial = static_cast<std::size_t>(v); }},
        {"--login-fail-limit-address", 0, 1'000'000,
         [&](int v) { options.logins.failuresPerAddress = static_cast<std::size_t>(v); }},
        {"--login-fail-window", 1, 7 * 86400,
         [&](int v) { options.logins.failureWindow = std::chrono::seconds(v); }},
        {"--idle-timeout", 1, 3600, [&](int v) { options.idleLimit = std::chrono::seconds(v); }},
        {"--request-timeout", 1, 3600,
         [&](int v) { options.requestLimit = std::chrono::seconds(v); }},
        {"--max-per-address", 0, 1'000'000,
         [&](int v) { options.perPeerConnections = static_cast<std::size_t>(v); }},
        {"--answer-buffer-kib", 0, 1 << 20,
         [&](int v) { options.answerBuffer = static_cast<std::size_t>(v) << 10; }},
    };
    for (const Bound& bound : bounds) {
        auto text = get(bound.option);
        if (!text) continue;
        auto value = ParseNumber(*text, bound.low, bound.high);
        if (!value) {
            return {std::nullopt, std::string(bound.option) + " wants a number from " +
                                      std::to_string(bound.low) + " to " +
                                      std::to_string(bound.high)};
        }
        bound.apply(*value);
    }
    return {serve, {}};
}

ParsedCommand ParseServe(const Arguments& split) {
    ServeCommand serve;
    for (const std::string& flag : split.flags) {
        if (flag != "--client-once") return {std::nullopt, "unexpected argument"};
        serve.options.clientOnce = true;
    }
    if (!split.positional.empty()) return {std::nullopt, "unexpected argument"};
    auto get = [&](const char* name) {
        auto it = split.options.find(name);
        return it == split.options.end() ? std::optional<std::string>() : it->second;
    };
    auto catalog = get("--catalog");
    auto data = get("--data");
    auto listen = get("--listen");
    if (!catalog || !data || !listen)
        return {std::nullopt, "--catalog, --data and --listen are needed"};
    serve.options.catalogDir = *catalog;
    if (auto proxy = get("--trust-proxy")) serve.options.trustedProxy = *proxy;
    if (auto accel = get("--accel-redirect")) {
        // An internal location of nginx: a path that begins and ends with "/".
        if (accel->size() < 2 || accel->front() != '/' || accel->back() != '/' ||
            accel->find_first_of("?#% \r\n") != std::string::npos)
            return {std::nullopt, "--accel-redirect wants a location like /zem-files/"};
        serve.options.accelPrefix = *accel;
    }
    if (auto store = get("--store")) {
        if (!IsPostgresUrl(*store)) return {std::nullopt, "--store wants a postgresql:// URL"};
        serve.options.store = *store;
    }
    serve.options.dataDir = *data;
    if (!ParseListen(*listen, serve.options)) return {std::nullopt, "--listen wants HOST:PORT"};
    if (auto site = get("--site-url"); site && !ParseSiteUrl(*site, serve.options)) {
        return {std::nullopt, "--site-url must be an http:// URL"};
    }
    if (auto threads = get("--threads")) {
        auto count = ParseNumber(*threads, 1, 1024);
        if (!count) return {std::nullopt, "--threads wants a number from 1 to 1024"};
        serve.options.threads = static_cast<std::size_t>(*count);
    }
    return ParseBounds(get, serve);
}

ParsedCommand ParseAccount(const std::string& verb, const Arguments& split) {
    auto data = split.options.find("--data");
    auto store = split.options.find("--store");
    bool haveData = data != split.options.end();
    bool haveStore = store != split.options.end() && IsPostgresUrl(store->second);
    if (haveData == haveStore || split.options.size() != 1) {
        return {std::nullopt, "account commands take --data DIR or --store postgresql://..."};
    }
    std::string dir = haveData ? data->second : std::string();
    std::string url = haveStore ? store->second : std::string();
    const auto& positional = split.positional;
    bool registered = split.flags.size() == 1 && split.flags[0] == "--registered";
    if (verb == "add" && positional.size() == 2 && (split.flags.empty() || registered)) {
        return {AccountAddCommand{dir, url, positional[0], positional[1], registered}, {}};
    }
    if (verb == "confirm" && positional.size() == 1 && split.flags.empty()) {
        return {AccountConfirmCommand{dir, url, positional[0]}, {}};
    }
    if (verb == "list" && positional.empty() && split.flags.empty()) {
        return {AccountListCommand{dir, url}, {}};
    }
    return {std::nullopt, "unknown or incomplete account command"};
}

}  // namespace

ParsedCommand ParseCommandLine(const std::vector<std::string>& args) {
    std::string error;
    if (!args.empty() && args[0] == "account") {
        if (args.size() < 2) return {std::nullopt, "account needs add, confirm or list"};
        auto split = Split(args, 2, error);
        if (!split) return {std::nullopt, error};
        return ParseAccount(args[1], *split);
    }
    auto split = Split(args, 0, error);
    if (!split) return {std::nullopt, error};
    return ParseServe(*split);
}

std::string UsageText() {
    return "usage:\n"
           "  zem-service --catalog DIR --data DIR --listen HOST:PORT [--site-url URL]"
           " [--threads N] [--client-once]\n"
           "      [--store postgresql://...] [--trust-proxy ADDRESS] [--accel-redirect "
           "/LOCATION/]\n"
           "      [--login-fail-limit N] [--login-fail-limit-address N] [--login-fail-window S]\n"
           "      [--max-per-address N] [--idle-timeout S] [--request-timeout S]"
           " [--answer-buffer-kib N]\n"
           "  zem-service account add --data DIR|--store URL SERIAL PASSWORD|- [--registered]\n"
           "  zem-service account confirm --data DIR|--store URL SERIAL\n"
           "  zem-service account list --data DIR|--store URL\n";
}

}  // namespace zem::service
