#include "JobProtocol.h"

std::string encodeEvent(const JobEvent& event)
{
  using Kind = JobEvent::Kind;
  switch (event.kind) {
  case Kind::Begin: return joinFields({"begin", event.label, event.movie});
  case Kind::Partial: return joinFields({"partial", event.label, event.movie, event.message});
  case Kind::Frame: return "frame";
  case Kind::End: return joinFields({"end", event.label, event.movie});
  case Kind::Fail: return joinFields({"fail", event.label, event.movie, event.message});
  case Kind::Error: return joinFields({"error", event.message});
  // The movie is not sent, so it comes back empty.
  case Kind::Warning: return joinFields({"warning", event.label, event.message});
  }
  return {};
}

std::optional<JobEvent> parseEvent(const std::string& line)
{
  using Kind = JobEvent::Kind;
  const std::vector<std::string> f = splitFields(line);
  JobEvent event;
  if (f[0] == "frame" && f.size() == 1)
    event.kind = Kind::Frame;
  else if (f[0] == "begin" && f.size() == 3)
    event = {Kind::Begin, f[1], f[2], ""};
  else if (f[0] == "partial" && f.size() == 4)
    event = {Kind::Partial, f[1], f[2], f[3]};
  else if (f[0] == "end" && f.size() == 3)
    event = {Kind::End, f[1], f[2], ""};
  else if (f[0] == "fail" && f.size() == 4)
    event = {Kind::Fail, f[1], f[2], f[3]};
  else if (f[0] == "error" && f.size() == 2)
    event = {Kind::Error, "", "", f[1]};
  else if (f[0] == "warning" && f.size() == 3)
    event = {Kind::Warning, f[1], "", f[2]};
  else
    return std::nullopt;
  return event;
}
