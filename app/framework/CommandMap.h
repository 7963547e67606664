// Dispatch of numbered commands to handlers: each command target keeps a
// table from command id to handler, and a frame routes a command through
// its targets until one of them handles it.
#pragma once

#include <functional>
#include <map>
#include <vector>

struct CommandState {
  bool enabled = true;
  bool checked = false;
};

class CommandMap {
public:
  void on(int id, std::function<void()> handler);
  void onRange(int first, int last, std::function<void(int id)> handler);
  // Refines the state of a handled command (a check mark, a condition).
  void onUpdate(int id, std::function<void(CommandState&)> update);

  bool handles(int id) const;
  // Runs the handler of id; false when there is none.
  bool dispatch(int id) const;
  // Fills state for a handled command; false when there is no handler.
  bool update(int id, CommandState& state) const;

private:
  struct Range {
    int first, last;
    std::function<void(int)> handler;
  };
  const Range* findRange(int id) const;

  std::map<int, std::function<void()>> handlers_;
  std::map<int, std::function<void(CommandState&)>> updates_;
  std::vector<Range> ranges_;
};

// Anything that takes commands: application, document, frame, view.
class CommandTarget {
public:
  virtual ~CommandTarget() = default;
  CommandMap& commands() { return commands_; }
  const CommandMap& commands() const { return commands_; }

private:
  CommandMap commands_;
};
