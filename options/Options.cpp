#include "Options.h"

#include "ShownText.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace options {

namespace {

// The whole interface on one page, whichever command asked for it: the
// usage lines, the description, the option groups in the order they were
// declared (the help and version group last), each command with its own
// options, then the footer (the program's lists and examples).
class Formatter : public CLI::Formatter {
public:
  explicit Formatter(std::vector<std::string> usage) : usage_(std::move(usage)) { column_width(30); }

  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override
  {
    while (app->get_parent())
      app = app->get_parent();
    std::ostringstream out;
    out << "Usage:\n";
    for (const std::string& line : usage_)
      out << "  " << line << "\n";
    out << "\n" << app->get_description() << "\n";
    groups(out, app, "");
    const auto commands = app->get_subcommands([](const CLI::App* sub) { return !sub->get_group().empty(); });
    if (!commands.empty())
      out << "\nCommands:\n";
    for (const CLI::App* command : commands) {
      // A command's own words first, then its options; its help flag is
      // the program's.
      const auto own = [&](bool positional) {
        return command->get_options([&](const CLI::Option* o) {
          return o->get_positional() == positional && o != command->get_help_all_ptr();
        });
      };
      std::string title = command->get_name();
      for (const CLI::Option* positional : own(true))
        title += " " + valueName(positional);
      if (command != commands.front())
        out << "\n";
      CLI::detail::format_help(out, title, command->get_description(), get_column_width());
      for (const CLI::Option* o : own(true))
        row(out, o, "  ");
      for (const CLI::Option* o : own(false))
        row(out, o, "  ");
    }
    out << app->get_footer();
    return out.str();
  }

private:
  static std::string valueName(const CLI::Option* option)
  {
    return option->get_type_name() + (option->get_expected_max() > 1 ? "..." : "");
  }

  void groups(std::ostringstream& out, const CLI::App* app, const std::string& indent) const
  {
    std::vector<std::string> order = app->get_groups();
    const CLI::Option* help = app->get_help_all_ptr();
    if (help)
      std::stable_partition(order.begin(), order.end(), [&](const std::string& g) { return g != help->get_group(); });
    for (const std::string& group : order) {
      const auto members = app->get_options([&](const CLI::Option* o) { return o->get_group() == group; });
      if (group.empty() || members.empty())
        continue;
      out << "\n" << indent << group << ":\n";
      for (const CLI::Option* o : members)
        row(out, o, indent);
    }
  }

  void row(std::ostringstream& out, const CLI::Option* o, const std::string& indent) const
  {
    std::string left = o->get_positional() ? valueName(o) : o->get_name(false, true);
    for (size_t comma = left.find(','); comma != std::string::npos; comma = left.find(',', comma + 2))
      left.replace(comma, 1, ", ");
    if (o->nonpositional() && o->get_type_size() != 0)
      left += " " + valueName(o);
    CLI::detail::format_help(out, indent + left, o->get_description(), get_column_width());
  }

  std::vector<std::string> usage_;
};

std::string programName(const CLI::App& app)
{
  const CLI::App* top = &app;
  while (top->get_parent())
    top = top->get_parent();
  return top->get_name();
}

} // namespace

void setUp(CLI::App& app, const std::string& description, const std::vector<std::string>& usage)
{
  app.description(description);
  app.formatter(std::make_shared<Formatter>(usage));
  // One help flag that shows the subcommands' options as well: the whole
  // interface on one page, as the man page made from it needs.
  app.set_help_flag();
  app.set_help_all_flag("-h,--help", "show this help and exit")->group("Information");
  app.allow_extras();
  // An option given twice takes the last value, as a later word overrides
  // an earlier one in a script or an alias.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

CLI::Validator existingDirectory(const std::string& what, const std::string& hint)
{
  return CLI::Validator(
    [what, hint](const std::string& dir) -> std::string {
      std::error_code ec;
      if (!fs::exists(dir, ec))
        return shownWord(dir) + ": " + what + (ec && ec != std::errc::no_such_file_or_directory
                                                 ? ": " + ec.message()
                                                 : std::string(" does not exist"));
      if (!fs::is_directory(dir, ec))
        return shownWord(dir) + ": not a directory (" + hint + ")";
      return {};
    },
    "");
}

std::string shownWord(const std::string& word)
{
  const size_t limit = 64;
  if (word.size() <= limit)
    return shownText(word);
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xc0) == 0x80)
    --cut; // back to the start of the character cut through
  return shownText(word.substr(0, cut)) + "\u2026";
}

std::string nearestWord(const std::string& word, const std::vector<std::string>& candidates)
{
  // Words far longer than any candidate are no slip: skip the table.
  std::string best;
  size_t bestDistance = word.size() <= 4 ? 2 : 3;
  for (const std::string& candidate : candidates) {
    if (word.size() > candidate.size() + 2)
      continue;
    // Levenshtein distance, one row at a time.
    std::vector<size_t> row(candidate.size() + 1);
    for (size_t j = 0; j < row.size(); ++j)
      row[j] = j;
    for (size_t i = 1; i <= word.size(); ++i) {
      size_t diagonal = row[0];
      row[0] = i;
      for (size_t j = 1; j <= candidate.size(); ++j) {
        const size_t above = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (word[i - 1] == candidate[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    if (row.back() < bestDistance) {
      bestDistance = row.back();
      best = candidate;
    }
  }
  return best;
}

int reportUsageError(const std::string& program, const std::string& message)
{
  std::fprintf(stderr, "%s: %s\n(see '%s --help')\n", program.c_str(), shownLines(message).c_str(),
               program.c_str());
  return 2;
}

std::optional<int> parse(CLI::App& app, int argc, char** argv, Leftovers leftovers)
{
  try {
    app.parse(argc, argv);
    if (leftovers == Leftovers::Reject)
      rejectLeftovers(app);
    return std::nullopt;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion& e) {
    std::printf("%s\n", e.what());
    return 0;
  } catch (const CLI::ValidationError& e) {
    // A directory that is not there is wrong input, not wrong usage.
    std::fprintf(stderr, "%s: %s\n", programName(app).c_str(), shownLines(e.what()).c_str());
    return 1;
  } catch (const CLI::ParseError& e) {
    return reportUsageError(programName(app), e.what());
  } catch (const UsageError& e) {
    return reportUsageError(programName(app), e.what());
  }
}

void rejectLeftovers(const CLI::App& app)
{
  const std::vector<std::string> left = app.remaining();
  if (left.empty())
    return;
  const std::string& word = left.front();
  if (word.size() > 1 && word[0] == '-')
    throw UsageError("unknown option '" + shownWord(word) + "'");
  throw UsageError("unexpected argument '" + shownWord(word) + "'");
}

} // namespace options
