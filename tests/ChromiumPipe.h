// Headless Chromium driven over its DevTools pipe (--remote-debugging-pipe:
// JSON messages, each ending in '\0', go in on the browser's descriptor 3
// and come out on 4). A page opened this way runs on the real clock, so
// movies really play in it: with --virtual-time-budget the page's timers
// race ahead of the media, which keeps real time.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace chromium_pipe {

// s as a JSON string, quotes included.
inline std::string quoted(const std::string& s)
{
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

inline void appendUtf8(std::string& out, unsigned code)
{
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// The string value of the first "key" in a JSON message, unescaped; "" when
// there is none.
inline std::string stringField(const std::string& message, const std::string& key)
{
  const std::string start = "\"" + key + "\":\"";
  size_t i = message.find(start);
  if (i == std::string::npos)
    return "";
  std::string out;
  for (i += start.size(); i < message.size() && message[i] != '"'; ++i) {
    if (message[i] != '\\') {
      out += message[i];
      continue;
    }
    if (++i >= message.size())
      break;
    switch (message[i]) {
    case 'n': out += '\n'; break;
    case 't': out += '\t'; break;
    case 'r': out += '\r'; break;
    case 'b': out += '\b'; break;
    case 'f': out += '\f'; break;
    case 'u': {
      unsigned code = unsigned(std::stoul(message.substr(i + 1, 4), nullptr, 16));
      i += 4;
      if (code >= 0xD800 && code < 0xDC00 && message.compare(i + 1, 2, "\\u") == 0) {
        const unsigned low = unsigned(std::stoul(message.substr(i + 3, 4), nullptr, 16));
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        i += 6;
      }
      appendUtf8(out, code);
      break;
    }
    default: out += message[i]; // \" \\ \/
    }
  }
  return out;
}

class Browser {
public:
  // Starts argv (Chromium and its switches; the pipe's switch is added).
  explicit Browser(std::vector<std::string> argv)
  {
    std::signal(SIGPIPE, SIG_IGN); // a browser gone is seen as a failed write
    argv.push_back("--remote-debugging-pipe");
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipe for the browser";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Above 4 first, so that the moves below never meet their own target.
    const int theirIn = fcntl(in[0], F_DUPFD_CLOEXEC, 10), theirOut = fcntl(out[1], F_DUPFD_CLOEXEC, 10);
    posix_spawn_file_actions_adddup2(&actions, theirIn, 3);
    posix_spawn_file_actions_adddup2(&actions, theirOut, 4);
    std::vector<char*> args;
    for (std::string& a : argv)
      args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) {
      pid_ = -1;
      ADD_FAILURE() << "could not start " << argv[0];
    }
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : {in[0], out[1], theirIn, theirOut})
      close(fd);
    toBrowser_ = in[1];
    fromBrowser_ = out[0];
  }

  ~Browser()
  {
    if (toBrowser_ >= 0)
      close(toBrowser_);
    if (fromBrowser_ >= 0)
      close(fromBrowser_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Sends a command (params a JSON object) and waits at most limit for its
  // reply, keeping the events that come first. "" when there is none.
  std::string call(const std::string& method, const std::string& params = "{}",
                   const std::string& session = "",
                   std::chrono::milliseconds limit = std::chrono::seconds(30))
  {
    const int id = ++lastId_;
    std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":" + quoted(method) + ",\"params\":" + params;
    if (!session.empty())
      message += ",\"sessionId\":" + quoted(session);
    message += "}";
    message += '\0';
    for (size_t sent = 0; sent < message.size();) {
      const ssize_t n = ::write(toBrowser_, message.data() + sent, message.size() - sent);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return "";
      sent += size_t(n);
    }
    const std::string reply = "{\"id\":" + std::to_string(id) + ",";
    return next([&](const std::string& m) { return m.rfind(reply, 0) == 0; }, limit);
  }

  // Waits at most limit for an event whose method is method.
  std::string event(const std::string& method, std::chrono::milliseconds limit)
  {
    const std::string name = "\"method\":" + quoted(method);
    return next([&](const std::string& m) { return m.find(name) != std::string::npos; }, limit);
  }

private:
  template <class Wanted> std::string next(Wanted wanted, std::chrono::milliseconds limit)
  {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      for (size_t end; (end = buffer_.find('\0')) != std::string::npos;) {
        std::string message = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (wanted(message))
          return message;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return "";
      pollfd p{fromBrowser_, POLLIN, 0};
      if (poll(&p, 1, int(left.count())) <= 0)
        continue;
      char chunk[65536];
      const ssize_t n = ::read(fromBrowser_, chunk, sizeof chunk);
      if (n == 0 || (n < 0 && errno != EINTR))
        return "";
      if (n > 0)
        buffer_.append(chunk, size_t(n));
    }
  }

  pid_t pid_ = -1;
  int toBrowser_ = -1, fromBrowser_ = -1;
  int lastId_ = 0;
  std::string buffer_;
};

// A tab of a browser of its own, with url loaded: evaluates script in it
// and presses keys as a user does (trusted events, which may ask for full
// screen). With a width and height, the page's viewport is that size.
class Tab {
public:
  Tab(const std::vector<std::string>& chromium, const std::string& url, int width = 0, int height = 0)
    : browser_(chromium)
  {
    const std::string target = stringField(browser_.call("Target.createTarget", "{\"url\":\"about:blank\"}"), "targetId");
    session_ = stringField(
        browser_.call("Target.attachToTarget", "{\"targetId\":" + quoted(target) + ",\"flatten\":true}"), "sessionId");
    if (session_.empty()) {
      ADD_FAILURE() << "the browser gave no page to open " << url << " in";
      return;
    }
    if (width > 0 && height > 0)
      browser_.call("Emulation.setDeviceMetricsOverride",
                    "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
                        ",\"deviceScaleFactor\":1,\"mobile\":false}",
                    session_);
    browser_.call("Page.enable", "{}", session_);
    browser_.call("Page.navigate", "{\"url\":" + quoted(url) + "}", session_);
    if (browser_.event("Page.loadEventFired", std::chrono::seconds(30)).empty())
      ADD_FAILURE() << url << " did not load";
  }

  ~Tab() { browser_.call("Browser.close", "{}", "", std::chrono::seconds(5)); }

  // The value of expression (which may give a promise) as a string; "" when
  // there is no answer within limit.
  std::string evaluate(const std::string& expression, std::chrono::milliseconds limit = std::chrono::seconds(30))
  {
    if (session_.empty())
      return "";
    const std::string reply = browser_.call(
        "Runtime.evaluate", "{\"expression\":" + quoted(expression) + ",\"awaitPromise\":true,\"returnByValue\":true}",
        session_, limit);
    if (reply.empty())
      ADD_FAILURE() << "no answer within " << limit.count() << " ms to " << expression;
    return stringField(reply, "value");
  }

  // Presses and lets go of a key: key as the page reads it (event.key),
  // code and keyCode those of the physical key ("KeyF", 70; "Escape", 27).
  void press(const std::string& key, const std::string& code, int keyCode)
  {
    const std::string common = "\"key\":" + quoted(key) + ",\"code\":" + quoted(code) +
                               ",\"windowsVirtualKeyCode\":" + std::to_string(keyCode);
    const std::string text = key.size() == 1 ? ",\"text\":" + quoted(key) : "";
    browser_.call("Input.dispatchKeyEvent", "{\"type\":\"keyDown\"," + common + text + "}", session_);
    browser_.call("Input.dispatchKeyEvent", "{\"type\":\"keyUp\"," + common + "}", session_);
  }

private:
  Browser browser_;
  std::string session_;
};

// Opens url in a new tab (its viewport width x height, when given), waits
// for its load, then evaluates expression (which may give a promise) and
// returns its value as a string.
inline std::string evaluateInPage(const std::vector<std::string>& chromium, const std::string& url,
                                  const std::string& expression, std::chrono::milliseconds limit, int width = 0,
                                  int height = 0)
{
  Tab tab(chromium, url, width, height);
  return tab.evaluate(expression, limit);
}

} // namespace chromium_pipe
