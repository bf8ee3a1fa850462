#pragma once
// A TCP relay on a fixed loopback port to a test server's free port, for a
// routine whose port is not a setting but comes with its arguments (22 or
// 2022). It runs on its own threads, because the routine under test blocks the
// test's thread while it talks to the server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace TransferTest {

class PortForwarder {
 public:
  // Listens on 127.0.0.1:listenPort and relays each connection to
  // 127.0.0.1:targetPort. A port taken by another process is retried for a
  // few seconds (another test of this kind may still be closing it).
  PortForwarder(int listenPort, int targetPort) : m_target(targetPort) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!listenOn(listenPort) && errno == EADDRINUSE && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (m_listen >= 0) m_accept = std::thread([this] { acceptLoop(); });
  }
  ~PortForwarder() {
    m_stop = true;
    if (m_accept.joinable()) m_accept.join();
    for (std::thread& t : m_relays) t.join();
    if (m_listen >= 0) ::close(m_listen);
  }
  PortForwarder(const PortForwarder&) = delete;
  PortForwarder& operator=(const PortForwarder&) = delete;

  bool isListening() const { return m_listen >= 0; }
  std::string error() const { return m_error; }
  int connections() const { return m_connections; }

 private:
  bool listenOn(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
      const int saved = errno;
      m_error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(saved);
      ::close(fd);
      errno = saved;
      return false;
    }
    m_listen = fd;
    return true;
  }

  int connectTarget() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(m_target));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  void acceptLoop() {
    while (!m_stop) {
      pollfd p{m_listen, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int client = ::accept(m_listen, nullptr, nullptr);
      if (client < 0) continue;
      const int server = connectTarget();
      if (server < 0) {
        ::close(client);
        continue;
      }
      ++m_connections;
      m_relays.emplace_back([this, client, server] { relay(client, server); });
    }
  }

  void relay(int a, int b) {
    char buffer[65536];
    while (!m_stop) {
      pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
      if (::poll(p, 2, 50) <= 0) continue;
      bool closed = false;
      for (int i = 0; i < 2 && !closed; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::read(p[i].fd, buffer, sizeof buffer);
        if (n <= 0 || !writeAll(p[1 - i].fd, buffer, size_t(n))) closed = true;
      }
      if (closed) break;
    }
    ::close(a);
    ::close(b);
  }

  static bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(fd, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= size_t(n);
    }
    return true;
  }

  int m_target;
  int m_listen = -1;
  std::string m_error;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::thread m_accept;
  std::vector<std::thread> m_relays;  // touched only by the accept thread until it is joined
};

}  // namespace TransferTest
