// A wide-area link on loopback, for the bench: every connection to its port is relayed to
// 127.0.0.1:UPSTREAM, each way with a one-way delay of half the round trip and a rate cap that
// all connections share (the user's one line), as a router would queue it. With CUT_AFTER the
// connection that carries the byte number CUT_AFTER back to the client (counted over the whole
// run) is cut there, once; with "down" after it the line stays down from then on, and every
// new connection is closed as soon as it is taken. Prints its port, then the bytes it carried
// back and those it carried up, one line each, once its standard input closes.
// Usage: wan_relay UPSTREAM_PORT ROUND_TRIP_MS MBIT_PER_S [CUT_AFTER [down]]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_socket.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kPieceBytes = 64 * 1024;
constexpr std::size_t kQueuedLimit = 8u << 20;  // beyond a 50 ms round trip at 1 Gbit/s

// One direction of the line: pieces leave one after the other at the line's rate and arrive
// a fixed delay later.
class Line {
  public:
    Line(Clock::duration delay, double bytesPerSecond)
        : delay_(delay), bytesPerSecond_(bytesPerSecond) {}
    // When a piece of `bytes` that reached the line now arrives at the far end.
    Clock::time_point Arrival(std::size_t bytes) {
        std::lock_guard lock(mutex_);
        const Clock::time_point start = std::max(Clock::now(), free_);
        free_ = start + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(bytes / bytesPerSecond_));
        return free_ + delay_;
    }

  private:
    std::mutex mutex_;
    Clock::duration delay_;
    double bytesPerSecond_;
    Clock::time_point free_{};
};

struct Piece {
    Clock::time_point arrival;
    std::string bytes;  // empty: the sender ended
};

// Pieces on their way, with room for kQueuedLimit bytes.
class Pipe {
  public:
    void Put(Piece piece) {
        std::unique_lock lock(mutex_);
        roomy_.wait(lock, [&] { return queued_ < kQueuedLimit || stop_; });
        queued_ += piece.bytes.size();
        pieces_.push_back(std::move(piece));
        ready_.notify_one();
    }
    bool Take(Piece& piece) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !pieces_.empty() || stop_; });
        if (pieces_.empty()) return false;
        piece = std::move(pieces_.front());
        pieces_.pop_front();
        queued_ -= piece.bytes.size();
        roomy_.notify_one();
        return true;
    }
    void Stop() {
        std::lock_guard lock(mutex_);
        stop_ = true;
        ready_.notify_all();
        roomy_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_, roomy_;
    std::deque<Piece> pieces_;
    std::size_t queued_ = 0;
    bool stop_ = false;
};

struct Settings {
    std::unique_ptr<Line> up, down;
    long long cutAfter = -1;
    bool downAfterCut = false;
    std::atomic<long long> carriedBack{0};
    std::atomic<long long> carriedUp{0};
    std::atomic<bool> cut{false};
    std::atomic<bool> stop{false};
};

// One connection: a reader and a writer for each direction.
class Relay {
  public:
    Relay(std::unique_ptr<zem::test::LoopbackConnection> client,
          std::unique_ptr<zem::test::LoopbackConnection> server, Settings& settings)
        : client_(std::move(client)), server_(std::move(server)), settings_(settings) {}

    void Run() {
        std::thread upReader([&] { Read(*client_, up_, *settings_.up); });
        std::thread downReader([&] { Read(*server_, down_, *settings_.down); });
        std::thread upWriter([&] { Write(up_, *server_, false); });
        Write(down_, *client_, true);
        End();
        upWriter.join();
        upReader.join();
        downReader.join();
    }

  private:
    void Read(zem::test::LoopbackConnection& from, Pipe& pipe, Line& line) {
        while (!ended_ && !settings_.stop) {
            std::string bytes;
            const auto receipt = from.ReceiveSome(bytes, kPieceBytes, 20ms);
            if (receipt == zem::test::Receipt::Ended) break;
            if (receipt == zem::test::Receipt::Data) {
                const std::size_t size = bytes.size();
                pipe.Put({line.Arrival(size), std::move(bytes)});
            }
        }
        pipe.Put({Clock::now(), {}});
    }

    void Write(Pipe& pipe, zem::test::LoopbackConnection& to, bool towardsClient) {
        Piece piece;
        while (pipe.Take(piece) && !piece.bytes.empty()) {
            std::this_thread::sleep_until(piece.arrival);
            if (towardsClient && CutsHere(piece.bytes)) {
                to.Send(piece.bytes);
                break;
            }
            if (!towardsClient) {
                settings_.carriedUp.fetch_add(static_cast<long long>(piece.bytes.size()));
            }
            if (!to.Send(piece.bytes)) break;
        }
        End();
    }

    // Shortens `bytes` to what goes out before the cut; true when the cut falls in them.
    bool CutsHere(std::string& bytes) {
        const long long before =
            settings_.carriedBack.fetch_add(static_cast<long long>(bytes.size()));
        if (settings_.cutAfter < 0 || settings_.cut) return false;
        const long long after = before + static_cast<long long>(bytes.size());
        if (after < settings_.cutAfter) return false;
        if (settings_.cut.exchange(true)) return false;
        bytes.resize(static_cast<std::size_t>(std::max(0LL, settings_.cutAfter - before)));
        return true;
    }

    void End() {
        ended_ = true;
        up_.Stop();
        down_.Stop();
    }

    std::unique_ptr<zem::test::LoopbackConnection> client_, server_;
    Settings& settings_;
    Pipe up_, down_;
    std::atomic<bool> ended_{false};
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(
            stderr, "usage: wan_relay UPSTREAM_PORT ROUND_TRIP_MS MBIT_PER_S [CUT_AFTER [down]]\n");
        return 2;
    }
    const int upstream = std::atoi(argv[1]);
    const auto delay = std::chrono::microseconds(static_cast<long long>(std::atof(argv[2]) * 500));
    const double bytesPerSecond = std::atof(argv[3]) * 1e6 / 8;
    Settings settings;
    settings.up = std::make_unique<Line>(delay, bytesPerSecond);
    settings.down = std::make_unique<Line>(delay, bytesPerSecond);
    if (argc > 4) settings.cutAfter = std::atoll(argv[4]);
    settings.downAfterCut = argc > 5 && std::string(argv[5]) == "down";

    zem::test::LoopbackListener listener;
    std::printf("%d\n", listener.Port());
    std::fflush(stdout);
    std::vector<std::thread> relays;
    std::thread acceptor([&] {
        while (!settings.stop) {
            auto client = listener.Accept(50ms);
            if (!client || (settings.downAfterCut && settings.cut)) continue;
            auto server = zem::test::ConnectLoopback(upstream);
            if (!server) continue;
            relays.emplace_back(
                [&settings, c = std::move(client), s = std::move(server)]() mutable {
                    Relay(std::move(c), std::move(s), settings).Run();
                });
        }
    });
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    settings.stop = true;
    acceptor.join();
    for (std::thread& relay : relays) relay.join();
    std::printf("%lld\n%lld\n", settings.carriedBack.load(), settings.carriedUp.load());
    return 0;
}
