// The presentation page writer without a browser: which movies it lists and
// how, escaping, no outside resources, posters, and the page's atomic write.
#include "PresentationPage.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {
// A one-byte file: enough for code that looks at which names are present, but nothing that can be
// decoded as a movie.
void touch(const std::string& path)
{
  std::ofstream(path) << "x";
}

// A short movie with a moving test pattern, made by the ffmpeg program.
void makeMovie(const std::string& path, int frames)
{
  // The test source never ends by itself, so the frame count is what stops ffmpeg. At 25 frames a
  // second, 10 frames last 0.4 s.
  const RunResult r = run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25",
                           "-frames:v", std::to_string(frames), "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
  // A fatal assertion returns from this helper alone; the calling test carries on and may then
  // report further failures over the missing movie.
  ASSERT_EQ(r.status, 0) << r.output;
}
}

TEST(PresentationPage, ListsOnlyTheDoAllMoviesOfTheFormatPresentInOrder)
{
  // A file can be left out for three reasons here: its sequence is not in "Do all", its extension
  // is of another format, or it does not exist.
  const std::string dir = freshDirectory("page-entries");
  // part1-1 is not played by "Do all"; part0-2 exists only as MPEG-2;
  // the files are made out of order.
  for (const char* name : {"part8-4.mp4", "part1-1.mp4", "part0-2.mpg", "part2-1.mp4", "part0-1.mp4", "part4-3.webm"})
    touch(dir + "/" + name);

  struct Case {
    // The movies and captions run in parallel: the caption at an index belongs to the movie at the
    // same index.
    MovieFormat format;
    std::vector<std::string> movies, captions;
  };
  const Case cases[] = {
    {parseMovieFormat("mp4"), {"part0-1.mp4", "part2-1.mp4", "part8-4.mp4"}, {"Prev. Video", "Basin Video", "Zoom+time V."}},
    {parseMovieFormat("webm"), {"part4-3.webm"}, {"Modification 1"}},
  };
  for (const Case& c : cases) {
    const std::vector<PresentationEntry> entries = presentationEntries(dir, c.format, MovieCounts());
    std::vector<std::string> movies, captions, posters;
    // Split into one list per field so that a failure prints the whole list, its order included.
    for (const PresentationEntry& e : entries) {
      movies.push_back(e.movie);
      captions.push_back(e.caption);
      posters.push_back(e.poster);
    }
    EXPECT_EQ(movies, c.movies) << c.format.name;
    EXPECT_EQ(captions, c.captions) << c.format.name;
    for (size_t i = 0; i < movies.size(); ++i)
      EXPECT_EQ(posters[i], fs::path(movies[i]).replace_extension(".png").string());
  }
  // The 60 frames come from MovieCounts and not from the file, which holds a single byte. Index 2
  // is the last of the three mp4 entries above.
  EXPECT_EQ(presentationEntries(dir, parseMovieFormat("mp4"), MovieCounts())[2].frames, 60); // part8-4
  EXPECT_TRUE(presentationEntries(freshDirectory("page-none"), parseMovieFormat("mp4"), MovieCounts()).empty());
}

TEST(PresentationPage, EscapesText)
{
  // The last case shows that text which already looks escaped is escaped again. An ampersand must
  // not be replaced after the other signs, or "a<b" would go through "a&lt;b" to "a&amp;lt;b".
  const std::pair<std::string, std::string> cases[] = {
    {"Zoom+time V.", "Zoom+time V."},
    {"a<b>c", "a&lt;b&gt;c"},
    {"Tom & \"Jerry\" 's", "Tom &amp; &quot;Jerry&quot; &#39;s"},
    {"&amp;", "&amp;amp;"},
  };
  for (const auto& [text, escaped] : cases)
    EXPECT_EQ(htmlEscape(text), escaped) << text;

  // Markup goes into the movie name, the caption, the description and the title, each with its own
  // alert number, so a failed search tells which of them got through.
  const std::string page =
    presentationHtml({{"x\"><script>alert(1)</script>.mp4", "x.png", "<img src=y onerror=alert(2)>", 30,
                       "\"><script>alert(3)</script>"}},
                     "<script>alert(4)</script>");
  EXPECT_EQ(page.find("<script>alert(1)"), std::string::npos);
  EXPECT_EQ(page.find("<img src=y"), std::string::npos);
  EXPECT_NE(page.find("&lt;img src=y onerror=alert(2)&gt;"), std::string::npos);
  // Inside an attribute the quote matters as much as the angle brackets: left as it is, it would
  // end src and let the rest of the name become markup.
  EXPECT_NE(page.find("src=\"x&quot;&gt;&lt;script&gt;"), std::string::npos);
  EXPECT_EQ(page.find("<script>alert(3)"), std::string::npos) << "the description";
  EXPECT_EQ(page.find("<script>alert(4)"), std::string::npos) << "the title";
  EXPECT_NE(page.find("<title>&lt;script&gt;alert(4)&lt;/script&gt;</title>"), std::string::npos);
}

TEST(PresentationPage, PageNamesEveryMovieAndPosterAndNothingOutside)
{
  const std::string page = presentationHtml({{"part0-1.mp4", "part0-1.png", "Prev. Video", 30, ""},
                                             {"part2-1.mp4", "part2-1.png", "Basin Video", 91, ""}});
  const size_t first = page.find("<video src=\"part0-1.mp4\" poster=\"part0-1.png\"");
  const size_t second = page.find("<video src=\"part2-1.mp4\" poster=\"part2-1.png\"");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_NE(page.find("<span class=\"caption\">Basin Video</span>"), std::string::npos);
  EXPECT_NE(page.find("data-frames=\"91\""), std::string::npos);
  // Opened from a disk with no network: nothing fetched from elsewhere.
  for (const char* outside : {"http:", "https:", "//", "<link", "src=\"/", "@import"}) {
    if (std::string(outside) == "//") {
      // Comments in the script are fine; a protocol-relative address is not.
      EXPECT_EQ(page.find("=\"//"), std::string::npos);
      EXPECT_EQ(page.find("url(//"), std::string::npos);
      continue;
    }
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  EXPECT_EQ(page.find("<script src"), std::string::npos);
}

TEST(PresentationPage, WritesPostersOfTheFirstFrameAndThePage)
{
  const std::string dir = freshDirectory("page-write");
  makeMovie(dir + "/part0-1.mp4", 10);
  makeMovie(dir + "/part2-1.mp4", 5);
  touch(dir + "/part0-3.mp4"); // not a movie: listed, without a poster
  writePresentationPage(dir, parseMovieFormat("mp4"), MovieCounts());

  // The exact list also shows that no temporary file is left behind and that the undecodable
  // part0-3.mp4 gets no picture.
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"index.html", "part0-1.mp4", "part0-1.png", "part0-3.mp4",
                                                     "part2-1.mp4", "part2-1.png"}));
  std::vector<PresentationEntry> expected = presentationEntries(dir, parseMovieFormat("mp4"), MovieCounts());
  ASSERT_EQ(expected.size(), 3u);
  // presentationEntries names a poster for each movie whether or not its file exists. Entry 1 is
  // part0-3.mp4, whose poster could not be made, so the page must be the one written for an empty
  // poster name.
  expected[1].poster.clear();
  const std::string page = bytesOf(dir + "/index.html");
  EXPECT_EQ(page, presentationHtml(expected));
  // With no poster the attribute is left out altogether, so preload follows src directly.
  EXPECT_NE(page.find("<video src=\"part0-3.mp4\" preload"), std::string::npos);
  EXPECT_EQ(page.find("part0-3.png"), std::string::npos);
  // The tests' own script is theirs alone.
  EXPECT_EQ(page.find("selftest"), std::string::npos);

  // The poster is the first frame, upright: testsrc's pattern moves, so a
  // later frame or a flipped picture would not match.
  const std::vector<Picture> frames = decodeMovie(dir + "/part0-1.mp4");
  ASSERT_GE(frames.size(), 2u);
  const Picture poster = readPng(dir + "/part0-1.png");
  ASSERT_EQ(poster.width, 160);
  ASSERT_EQ(poster.height, 120);
  // Above 40 dB two pictures are nearly identical. Exact equality is not asked for, since the
  // poster and the decoded frame may be converted to RGB differently.
  EXPECT_GT(psnr(poster, frames[0]), 40);
  EXPECT_LT(psnr(poster, frames[5]), psnr(poster, frames[0]));
  // Turned upside down row by row, three bytes to a pixel: row 0 takes row 119, and each copy
  // moves 480 bytes.
  Picture flipped = poster;
  for (int y = 0; y < poster.height; ++y)
    std::copy_n(poster.at(0, poster.height - 1 - y), poster.width * 3, &flipped.rgb[size_t(y) * poster.width * 3]);
  // This shows that the comparison notices orientation; a pattern alike both ways up would make
  // the 40 dB check say nothing about it.
  EXPECT_LT(psnr(flipped, frames[0]), 30);
}

TEST(PresentationPage, AnUnwritablePageIsNamedWithTheReason)
{
  const std::string base = freshDirectory("page-unwritable");
  // The reasons are taken from the standard error codes, so the expected wording is whatever the
  // platform's library uses.
  const struct {
    std::string dir, reason;
  } cases[] = {
    {base + "/missing", std::make_error_code(std::errc::no_such_file_or_directory).message()},
    // The page's name is taken by a directory: the rename fails.
    {base + "/taken", std::make_error_code(std::errc::is_a_directory).message()},
  };
  // Made before the loop, so that a directory already stands where the page has to go.
  fs::create_directories(base + "/taken/index.html/inside");
  for (const auto& c : cases) {
    try {
      writePresentationPage(c.dir, parseMovieFormat("mp4"), MovieCounts());
      ADD_FAILURE() << "no error for " << c.dir;
    } catch (const std::runtime_error& e) {
      // The message must hold the page's full path, a colon and the reason, in that order; other
      // text may stand around them.
      EXPECT_NE(std::string(e.what()).find(c.dir + "/index.html: " + c.reason), std::string::npos) << e.what();
    }
  }
  // The failed rename comes after the page's text has been written under another name, so that
  // file has to be removed on the way out. What remains is the directory named index.html.
  EXPECT_EQ(filesIn(base + "/taken"), std::vector<std::string>{"index.html"}) << "no temporary file left";
}
