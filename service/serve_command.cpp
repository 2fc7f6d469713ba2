#include "service/serve_command.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "service/service_server.h"

namespace zem::service {

namespace {

// Blocked in every thread, so that only the signal thread sees them, through sigwait.
sigset_t HandledSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// A stop that arrives before the server has begun to listen does nothing there, so it is
// repeated until serving has ended.
void StopUntilServed(ServiceServer& server, const std::atomic<bool>& served) {
    while (!served.load()) {
        server.Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void WaitForSignals(ServiceServer& server, sigset_t set, const std::atomic<bool>& served) {
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        if (signal == SIGHUP) {
            ServiceContext::Log("SIGHUP: reading the catalog again");
            server.ReloadCatalog();
            continue;
        }
        ServiceContext::Log("stopping");
        StopUntilServed(server, served);
        return;
    }
}

}  // namespace

// Every open connection is a descriptor; the usual soft limit of 1,024 would refuse tools
// long before the service is busy.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int RunServe(const ServeCommand& command) {
    RaiseDescriptorLimit();
    sigset_t set = HandledSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    std::string error;
    auto server = ServiceServer::Create(command.options, error);
    if (!server) {
        std::fprintf(stderr, "zem-service: %s\n", error.c_str());
        return 1;
    }
    int port = server->Bind();
    if (port < 0) {
        std::fprintf(stderr, "zem-service: cannot listen on %s:%d\n",
                     command.options.listenHost.c_str(), command.options.listenPort);
        return 1;
    }
    const std::string& host = command.options.listenHost;
    bool bracket = host.find(':') != std::string::npos;
    std::printf("listening on http://%s%s%s:%d\n", bracket ? "[" : "", host.c_str(),
                bracket ? "]" : "", port);
    std::fflush(stdout);

    std::atomic<bool> finished{false};
    std::thread signals(WaitForSignals, std::ref(*server), set, std::cref(finished));
    bool served = server->Serve();
    finished = true;
    // Serving may end without a signal (a failure): wake the signal thread to end it too.
    pthread_kill(signals.native_handle(), SIGTERM);
    signals.join();
    return served ? 0 : 1;
}

}  // namespace zem::service
