/*
 * Sends one HTTP request to the fake cloud over a plain blocking socket and splits the reply into
 * status and body. A status of 0 means that no HTTP/1.1 reply was received.
 */
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "fake_cloud/fake_cloud.h"

namespace fake_cloud {

// A fake cloud's answer as it came over the wire.
struct Answer {
  int status = 0;
  std::string body;
  // Parsing does not throw: a body that is not JSON gives a discarded value, which the caller can
  // test for.
  nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

// One request over loopback, as any HTTP client sends it.
inline Answer send(const FakeCloud& cloud, const std::string& method, const std::string& path, const std::string& body = "",
                   const std::string& token = "", const std::string& contentType = "application/json") {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(cloud.port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  // "Connection: close" matters because the read loop below ends only when the server closes its
  // side; a connection kept open would block it.
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
  request += "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return {};
  std::string reply;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<size_t>(got));
  ::close(fd);
  Answer answer;
  // The prefix is 9 characters long, so "HTTP/1.1 404 Not Found" gives 404.
  if (reply.rfind("HTTP/1.1 ", 0) == 0) answer.status = std::stoi(reply.substr(9, 3));
  const auto head = reply.find("\r\n\r\n");
  // Skips the 4 characters of the blank line; what follows is taken as it came, with no transfer
  // decoding.
  if (head != std::string::npos) answer.body = reply.substr(head + 4);
  return answer;
}

}  // namespace fake_cloud
