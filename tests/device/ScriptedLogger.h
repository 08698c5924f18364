#pragma once
// A small scripted logger for job tests on the virtual clock: answers "Service\r" (optionally
// asking for a password), confirms every other line with "OK" unless told to stay silent or to
// refuse it, and answers queries from a table.

#include <functional>
#include <map>
#include <set>
#include <string>

#include "ScriptedLink.h"

namespace strandix::testing {

struct ScriptedLogger {
  bool silent = false;
  std::string password;          // non-empty: the logger is protected by it
  std::map<std::string, std::string> replies;  // command -> text before "OK"
  std::function<bool(const std::string&)> refuses = [](const std::string&) { return false; };

  std::string Answer(const std::string& command) const {
    if (silent || command == "\r" || command == "Exit\r" || command.empty()) return {};
    if (command == "Service\r") {
      return password.empty() ? "Service mode started\r\n"
                              : "Service mode started\r\nPassword Required\r\n";
    }
    if (command.rfind("SecPassConfirm ", 0) == 0) {
      return command == "SecPassConfirm " + password + "\r" ? "OK\r\n" : "ERROR\r\n";
    }
    if (refuses(command)) return "ERROR\r\n";
    const auto reply = replies.find(command);
    return (reply == replies.end() ? std::string() : reply->second) + "\r\nOK\r\n";
  }

  void Attach(ScriptedLink& link) const {
    link.answer = [this](const std::string& command) { return Answer(command); };
  }
};

}  // namespace strandix::testing
