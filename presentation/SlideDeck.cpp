/*
 * Builds a PowerPoint deck, a zip archive of XML parts, with a title slide and then one slide per
 * movie that plays by itself. Directory entries become a list of movies with posters, sizes and
 * durations; string builders make the XML; an in-memory archive collects the parts, and its bytes
 * go out through a file replacement in one piece. The parts refer to each other by name,
 * relationship id and shape id, so the numbering in the content types, the presentation, its
 * relationships and the slides must agree. All of it follows from the number of movies.
 */
#include "SlideDeck.h"

#include "DeckParts.h"
#include "FileReplace.h"
#include "PresentationPage.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace {
const char* const xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Begins with a space because it is appended straight after an element's name.
const char* const namespaces = " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
                               " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
                               " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
const std::string officeRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Completed by the kind of part, such as "slide+xml".
const std::string presentationMl = "application/vnd.openxmlformats-officedocument.presentationml.";

// The title strip above a movie and the margins around it.
constexpr long long margin = 457200; // half an inch
// In EMU, 914400 to the inch: the strip starts 0.2 inch down and is 0.85 inch high.
constexpr long long titleTop = 182880, titleHeight = 777240;
// 182880 + 777240 + 91440 = 1051560, which leaves a tenth of an inch between the title strip and
// the movie.
constexpr long long movieTop = titleTop + titleHeight + 91440;

// The id is what the owning part's XML uses to refer to the target, and the target is a path
// relative to that part's folder.
struct Relationship {
  std::string id, type, target;
};

std::string relationshipsXml(const std::vector<Relationship>& list)
{
  std::string xml = xmlDeclaration;
  xml += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  // Only the target is escaped: ids and types must already be fit for an attribute.
  for (const Relationship& r : list)
    xml += "<Relationship Id=\"" + r.id + "\" Type=\"" + r.type + "\" Target=\"" + xmlEscape(r.target) + "\"/>";
  return xml + "</Relationships>";
}

std::string offsetXml(const SlideRect& r)
{
  return "<a:xfrm><a:off x=\"" + std::to_string(r.x) + "\" y=\"" + std::to_string(r.y) + "\"/><a:ext cx=\"" +
         std::to_string(r.cx) + "\" cy=\"" + std::to_string(r.cy) + "\"/></a:xfrm>";
}

// The group every shape tree starts with.
const char* const treeStart = "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
                              "<p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/>"
                              "<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>";

// A placeholder shape; text empty gives the layout's and master's empty
// frame, rect null takes the place from the layout.
std::string placeholderXml(int id, const std::string& name, const std::string& ph, const SlideRect* rect,
                           const std::string& text, const std::string& anchor = "", int size = 0,
                           const std::string& smaller = "")
{
  // The ph argument goes in as ready XML, while name and text are escaped. The id must be unique
  // on its slide, and 1 is taken by the group in treeStart.
  std::string xml = "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + xmlEscape(name) +
                    "\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr>" + ph + "</p:nvPr></p:nvSpPr><p:spPr>";
  if (rect)
    xml += offsetXml(*rect);
  // An empty anchor leaves out the attribute, so the layout's own alignment applies; a size of 0
  // does the same for the type size below.
  xml += "</p:spPr><p:txBody><a:bodyPr" + (anchor.empty() ? "" : " anchor=\"" + anchor + "\"") +
         "><a:normAutofit/></a:bodyPr><a:lstStyle/><a:p>";
  if (!text.empty())
    xml += "<a:r><a:rPr lang=\"en-US\"" + (size ? " sz=\"" + std::to_string(size) + "\"" : std::string()) +
           " dirty=\"0\"/><a:t>" + xmlEscape(text) + "</a:t></a:r>";
  // A second line in smaller type, under the first.
  if (!smaller.empty())
    xml += "</a:p><a:p><a:r><a:rPr lang=\"en-US\" sz=\"1800\" dirty=\"0\"/><a:t>" + xmlEscape(smaller) +
           "</a:t></a:r>";
  // This tail closes whichever paragraph is open, the first or the smaller second one. The end
  // properties must be the last element in a paragraph, so they cannot move ahead of the text.
  return xml + "<a:endParaRPr lang=\"en-US\" dirty=\"0\"/></a:p></p:txBody></p:sp>";
}

const SlideRect titleRect{margin, titleTop, slideWidthEmu - 2 * margin, titleHeight};
// Ends at 2057400 + 1470660 = 3528060, which leaves 129540 before the subtitle starts at 3657600.
const SlideRect bigTitleRect{margin, 2057400, slideWidthEmu - 2 * margin, 1470660};
const SlideRect subtitleRect{margin, 3657600, slideWidthEmu - 2 * margin, 1005840};

// Text sizes in hundredths of a point, white on the black background.
std::string levelXml(const char* tag, int size, const char* align, const char* font)
{
  // The tag names both the opening and the closing element. A size of 1800 means 18 points, and
  // the colour is a scheme name resolved through the theme.
  return std::string("<a:") + tag + " algn=\"" + align + "\"><a:defRPr sz=\"" + std::to_string(size) +
         "\"><a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill><a:latin typeface=\"" + font +
         "\"/></a:defRPr></a:" + tag + ">";
}

// The timing PowerPoint writes for a movie set to start automatically:
// the main sequence begins with the slide and calls playFrom(0) on the
// shape, and the media node holds the movie's playback.
std::string autoplayTimingXml(int shapeId, int durationMs)
{
  // Used twice below, by the play command and by the media node: both must point at the same
  // shape, or the command would start something other than the movie.
  const std::string spid = "<p:tgtEl><p:spTgt spid=\"" + std::to_string(shapeId) + "\"/></p:tgtEl>";
  // The time node ids 1 to 7 must be unique on the slide, and the onBegin condition refers to node
  // 2, the main sequence, so the two have to be renumbered together. The duration is at least 1,
  // so a movie counted at 0 frames still gets a positive time.
  return "<p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" restart=\"never\" nodeType=\"tmRoot\">"
         "<p:childTnLst><p:seq concurrent=\"1\" nextAc=\"seek\"><p:cTn id=\"2\" dur=\"indefinite\" nodeType=\"mainSeq\">"
         "<p:childTnLst><p:par><p:cTn id=\"3\" fill=\"hold\"><p:stCondLst><p:cond delay=\"indefinite\"/>"
         "<p:cond evt=\"onBegin\" delay=\"0\"><p:tn val=\"2\"/></p:cond></p:stCondLst><p:childTnLst>"
         "<p:par><p:cTn id=\"4\" fill=\"hold\"><p:stCondLst><p:cond delay=\"0\"/></p:stCondLst><p:childTnLst>"
         "<p:par><p:cTn id=\"5\" presetID=\"1\" presetClass=\"mediacall\" presetSubtype=\"0\" fill=\"hold\" "
         "nodeType=\"afterEffect\"><p:stCondLst><p:cond delay=\"0\"/></p:stCondLst><p:childTnLst>"
         "<p:cmd type=\"call\" cmd=\"playFrom(0.0)\"><p:cBhvr><p:cTn id=\"6\" dur=\"" +
         std::to_string(std::max(1, durationMs)) + "\" fill=\"hold\"/>" + spid +
         "</p:cBhvr></p:cmd></p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par>"
         "</p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn>"
         "<p:prevCondLst><p:cond evt=\"onPrev\" delay=\"0\"><p:tgtEl><p:sldTgt/></p:tgtEl></p:cond></p:prevCondLst>"
         "<p:nextCondLst><p:cond evt=\"onNext\" delay=\"0\"><p:tgtEl><p:sldTgt/></p:tgtEl></p:cond></p:nextCondLst>"
         "</p:seq><p:video><p:cMediaNode vol=\"80000\"><p:cTn id=\"7\" fill=\"hold\" display=\"0\"><p:stCondLst>"
         "<p:cond delay=\"indefinite\"/></p:stCondLst></p:cTn>" +
         spid + "</p:cMediaNode></p:video></p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>";
}

std::string slideName(size_t n)
{
  return "slide" + std::to_string(n) + ".xml";
}

// The PNG's size from its header; zero when it is not a PNG.
std::pair<int, int> pngSize(const std::string& path)
{
  // A PNG starts with an 8-byte signature, then the header chunk's length and type, 4 bytes each,
  // then width and height, so 24 bytes are enough. A shorter or missing file fails the read and
  // gives zeros.
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 24> head{};
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size()) || head[1] != 'P' || head[2] != 'N' || head[3] != 'G')
    return {0, 0};
  // PNG numbers have the high byte first: the bytes 00 00 07 80 give 7 * 256 + 128 = 1920.
  const auto word = [&head](size_t at) {
    return int(head[at]) << 24 | int(head[at + 1]) << 16 | int(head[at + 2]) << 8 | int(head[at + 3]);
  };
  return {word(16), word(20)};
}

std::string utcNow()
{
  // Gives the form that coreXml declares for its dates: UTC, to the second, ending in Z. With a
  // four-digit year that is 20 characters, well within the buffer.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A zip archive made in memory (and written in one piece, as a file
// replacement takes it); files are read when it is closed.
class Package {
public:
  Package()
  {
    zip_error_t error;
    zip_error_init(&error);
    buffer_ = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Truncating makes the archive start empty. On success it takes over the caller's reference to
    // the buffer.
    if (buffer_)
      archive_ = zip_open_from_source(buffer_, ZIP_TRUNCATE, &error);
    if (!archive_)
      fail("cannot make the archive: " + std::string(zip_error_strerror(&error)));
    // A second reference, for this object: closing the archive gives up its own, and finish still
    // has to read the bytes afterwards.
    zip_source_keep(buffer_);
    zip_error_fini(&error);
  }
  ~Package()
  {
    // Reached with an open archive only when finish was not called or failed; discarding drops
    // everything without writing. After a successful finish just the buffer is left to free.
    if (archive_)
      zip_discard(archive_);
    if (buffer_)
      zip_source_free(buffer_);
  }
  // Two copies would free the same handles twice.
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  void addText(const std::string& name, std::string_view text)
  {
    // The zip source only points at these bytes and reads them when the archive is closed, so the
    // text is kept here until then. A deque never moves its elements when it grows at the end; in
    // a vector, earlier sources could be left pointing at freed memory.
    const std::string& kept = texts_.emplace_back(text);
    add(name, zip_source_buffer(archive_, kept.data(), kept.size(), 0), ZIP_CM_DEFLATE);
  }

  // Movies and pictures are compressed already: stored as they are.
  void addFile(const std::string& name, const std::string& path)
  {
    std::error_code error;
    // Checked here so that the error names the path at once; otherwise a missing file would show
    // up only when the archive is closed.
    if (!fs::is_regular_file(path, error))
      fail("cannot read " + path);
    // From offset 0 with length -1, meaning to the end of the file. The file must stay in place
    // and unchanged until finish has run.
    add(name, zip_source_file(archive_, path.c_str(), 0, -1), ZIP_CM_STORE);
  }

  // The archive's bytes, whole.
  std::string finish()
  {
    // This is where the sources are read and compressed. If it fails the archive stays open, so
    // its error text can be read and the destructor can discard it; on success the handle is gone
    // and must not be used again.
    if (zip_close(archive_) < 0)
      fail(zip_strerror(archive_));
    archive_ = nullptr;
    zip_stat_t stat;
    // The size counts only when its flag says it was filled in.
    if (zip_source_stat(buffer_, &stat) < 0 || !(stat.valid & ZIP_STAT_SIZE) || zip_source_open(buffer_) < 0)
      fail("cannot read the archive back");
    // For this moment the archive is held twice, in the buffer and in the string, so a deck needs
    // memory for about double its movies.
    std::string bytes(stat.size, '\0');
    const zip_int64_t n = zip_source_read(buffer_, bytes.data(), stat.size);
    zip_source_close(buffer_);
    if (n != zip_int64_t(stat.size))
      fail("cannot read the archive back");
    return bytes;
  }

private:
  [[noreturn]] static void fail(const std::string& why) { throw std::runtime_error(why); }

  void add(const std::string& name, zip_source_t* source, zip_int32_t method)
  {
    if (!source)
      fail(name + ": " + zip_strerror(archive_));
    // Adding takes over the source only when it succeeds, so the failure branch has to free it. A
    // name already in the archive is an error here, as overwriting is not asked for.
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      fail(name + ": " + zip_strerror(archive_));
    }
    // Level 0 asks for the method's default effort, not for no compression.
    zip_set_file_compression(archive_, zip_uint64_t(index), method, 0);
  }

  zip_source_t* buffer_ = nullptr;
  // Null before the archive is opened and again after finish, which is how the destructor tells
  // whether there is something to discard.
  zip_t* archive_ = nullptr;
  // Members are destroyed after the destructor's body, so the archive is discarded before the
  // texts it points at go away.
  std::deque<std::string> texts_;
};
}

SlideRect movieRect(int width, int height)
{
  // What is left under the title strip, with half a margin at the bottom.
  const long long areaWidth = slideWidthEmu - 2 * margin, areaHeight = slideHeightEmu - movieTop - margin / 2;
  // A poster whose size could not be read arrives as 0 by 0: it fills the area, and the division
  // below is never reached.
  if (width <= 0 || height <= 0)
    return {margin, movieTop, areaWidth, areaHeight};
  // Whichever side is the limit; the other keeps the proportions.
  long long cx = areaWidth, cy = areaWidth * height / width;
  // A 1920 by 1080 movie at full width is 9/16 of that width high. If this is more than the area
  // offers, the height becomes the limit and the width is 16/9 of it. Multiplying before dividing
  // keeps the rounding below one unit.
  if (cy > areaHeight) {
    cy = areaHeight;
    cx = areaHeight * width / height;
  }
  // Centred across the slide, and down the movie area rather than the whole slide, so it stays
  // clear of the title.
  return {(slideWidthEmu - cx) / 2, movieTop + (areaHeight - cy) / 2, cx, cy};
}

std::string xmlEscape(const std::string& text)
{
  std::string out;
  for (char c : text) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&apos;"; break;
    // The cast matters where char is signed: bytes of UTF-8 characters, 0x80 and up, would
    // otherwise be negative and turn into spaces.
    default:
      // Control characters other than tab and line ends are not allowed
      // in XML 1.0 at all.
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
        out += ' ';
      else
        out += c;
    }
  }
  return out;
}

std::string coreXml(const std::string& title, const std::string& createdUtc)
{
  // The time is inserted unescaped and used for both dates, since each deck is written afresh; it
  // must have the form utcNow gives.
  return std::string(xmlDeclaration) +
         "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
         "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         "<dc:title>" +
         xmlEscape(title) + "</dc:title><dc:creator>Ondalume</dc:creator><cp:revision>1</cp:revision>" +
         "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + createdUtc + "</dcterms:created>" +
         "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + createdUtc + "</dcterms:modified></cp:coreProperties>";
}

std::string titleSlideXml(const std::string& title, const std::string& subtitle)
{
  std::string tree = treeStart;
  // Anchored at the bottom, so a title of several lines grows upwards, away from the subtitle. The
  // size is 48 points.
  tree += placeholderXml(2, "Title 1", "<p:ph type=\"ctrTitle\"/>", &bigTitleRect, title, "b", 4800);
  // Without a subtitle the shape is left out altogether, so no empty placeholder stays on the
  // slide.
  if (!subtitle.empty())
    tree += placeholderXml(3, "Subtitle 2", "<p:ph type=\"subTitle\" idx=\"1\"/>", &subtitleRect, subtitle);
  return std::string(xmlDeclaration) + "<p:sld" + namespaces + "><p:cSld><p:spTree>" + tree +
         "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
}

// A movie is a picture (the poster, rId3) that names its media twice: the
// video link PowerPoint 2007 reads (rId2) and the embedded media of 2010
// and later (rId1); both are the one file in ppt/media.
std::string movieSlideXml(const DeckMovie& movie)
{
  // Shape 1 is the group and 2 the title. The same number goes to autoplayTimingXml, which is what
  // ties the timing to this picture.
  const int pictureId = 3;
  const std::string name = fs::path(movie.moviePath).stem().string();
  // The poster is stretched to fill the rectangle, so it keeps its shape only because movieRect
  // works from the poster's own proportions. The three relationship ids must match those
  // movieSlideRelsXml hands out. The click action lets the presenter start or pause the movie by
  // hand.
  const std::string picture =
    "<p:pic><p:nvPicPr><p:cNvPr id=\"" + std::to_string(pictureId) + "\" name=\"" + xmlEscape(name) +
    "\"><a:hlinkClick r:id=\"\" action=\"ppaction://media\"/></p:cNvPr><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/>"
    "</p:cNvPicPr><p:nvPr><a:videoFile r:link=\"rId2\"/><p:extLst><p:ext uri=\"{DAA4B4D4-6D71-4841-9C94-3DE7FCFB9230}\">"
    "<p14:media xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\" r:embed=\"rId1\"/></p:ext>"
    "</p:extLst></p:nvPr></p:nvPicPr><p:blipFill><a:blip r:embed=\"rId3\"/><a:stretch><a:fillRect/></a:stretch>"
    "</p:blipFill><p:spPr>" +
    offsetXml(movieRect(movie.width, movie.height)) + "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";
  // The size 0 leaves the title's type size to the layout, and the description becomes the smaller
  // second line. The order of slide data, colour map and timing is set by the schema.
  return std::string(xmlDeclaration) + "<p:sld" + namespaces + "><p:cSld><p:spTree>" + treeStart +
         placeholderXml(2, "Title 1", "<p:ph type=\"title\"/>", &titleRect, movie.title, "ctr", 0,
                        movie.description) +
         picture +
         "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>" +
         autoplayTimingXml(pictureId, movie.durationMs) + "</p:sld>";
}

namespace {
// movies counts the movie slides: slide 1 is the title slide, slide k + 1
// shows movie k.
std::string contentTypesXml(size_t movies)
{
  std::string xml = xmlDeclaration;
  // The defaults go by file extension and cover relationships, pictures and movies. XML parts need
  // their exact type by name below: one added to addParts without an override would count as plain
  // XML.
  xml += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Default Extension=\"png\" ContentType=\"image/png\"/>"
         "<Default Extension=\"mp4\" ContentType=\"video/mp4\"/>";
  const auto override = [&xml](const std::string& part, const std::string& type) {
    xml += "<Override PartName=\"" + part + "\" ContentType=\"" + type + "\"/>";
  };
  override("/ppt/presentation.xml", presentationMl + "presentation.main+xml");
  override("/ppt/slideMasters/slideMaster1.xml", presentationMl + "slideMaster+xml");
  override("/ppt/slideLayouts/slideLayout1.xml", presentationMl + "slideLayout+xml");
  override("/ppt/slideLayouts/slideLayout2.xml", presentationMl + "slideLayout+xml");
  // Two movies give slide1.xml to slide3.xml, the title slide being the first.
  for (size_t n = 1; n <= movies + 1; ++n)
    override("/ppt/slides/" + slideName(n), presentationMl + "slide+xml");
  override("/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml");
  override("/ppt/presProps.xml", presentationMl + "presProps+xml");
  override("/ppt/viewProps.xml", presentationMl + "viewProps+xml");
  override("/ppt/tableStyles.xml", presentationMl + "tableStyles+xml");
  override("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
  override("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
  return xml + "</Types>";
}

std::string appXml(size_t movies)
{
  // The title slide counts as a slide but not as a clip: two movies give 3 slides and 2 clips.
  return std::string(xmlDeclaration) +
         "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
         "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
         "<TotalTime>0</TotalTime><Application>Ondalume</Application><PresentationFormat>Widescreen</PresentationFormat>"
         "<Slides>" +
         std::to_string(movies + 1) + "</Slides><Notes>0</Notes><HiddenSlides>0</HiddenSlides><MMClips>" +
         std::to_string(movies) + "</MMClips><ScaleCrop>false</ScaleCrop><LinksUpToDate>false</LinksUpToDate>"
                                  "<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged></Properties>";
}

// presentation.xml's relationships: rId1 the master, rId2 … the slides,
// then the theme and the properties.
std::string presentationXml(size_t movies)
{
  std::string xml = std::string(xmlDeclaration) + "<p:presentation" + namespaces +
                    " saveSubsetFonts=\"1\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"
                    "</p:sldMasterIdLst><p:sldIdLst>";
  // Slide ids must be at least 256 and lie below the range kept for masters, so slide 1 gets 256.
  // Its relationship is rId2, as rId1 is the master; presentationRelsXml counts the same way.
  for (size_t n = 1; n <= movies + 1; ++n)
    xml += "<p:sldId id=\"" + std::to_string(255 + n) + "\" r:id=\"rId" + std::to_string(n + 1) + "\"/>";
  xml += "</p:sldIdLst><p:sldSz cx=\"" + std::to_string(slideWidthEmu) + "\" cy=\"" + std::to_string(slideHeightEmu) +
         "\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/><p:defaultTextStyle>" +
         levelXml("lvl1pPr", 1800, "l", "+mn-lt") + "</p:defaultTextStyle></p:presentation>";
  return xml;
}

std::string presentationRelsXml(size_t movies)
{
  std::vector<Relationship> list{{"rId1", officeRel + "slideMaster", "slideMasters/slideMaster1.xml"}};
  for (size_t n = 1; n <= movies + 1; ++n)
    list.push_back({"rId" + std::to_string(n + 1), officeRel + "slide", "slides/" + slideName(n)});
  // The first number after the slides. With two movies the slides take rId2 to rId4, so the theme
  // gets rId5 and the three properties rId6 to rId8.
  const size_t next = movies + 3;
  list.push_back({"rId" + std::to_string(next), officeRel + "theme", "theme/theme1.xml"});
  list.push_back({"rId" + std::to_string(next + 1), officeRel + "presProps", "presProps.xml"});
  list.push_back({"rId" + std::to_string(next + 2), officeRel + "viewProps", "viewProps.xml"});
  list.push_back({"rId" + std::to_string(next + 3), officeRel + "tableStyles", "tableStyles.xml"});
  return relationshipsXml(list);
}

std::string movieSlideRelsXml(size_t k)
{
  // Relative to ppt/slides. Here k counts movies from 1, so the files of movie k belong to slide k
  // + 1, and the names must match those addParts stores them under.
  const std::string media = "../media/media" + std::to_string(k) + ".mp4";
  return relationshipsXml({{"rId1", "http://schemas.microsoft.com/office/2007/relationships/media", media},
                           {"rId2", officeRel + "video", media},
                           {"rId3", officeRel + "image", "../media/image" + std::to_string(k) + ".png"},
                           {"rId4", officeRel + "slideLayout", "../slideLayouts/slideLayout2.xml"}});
}

// Every part of the package, the content types first, as readers that
// stream the archive expect.
void addParts(Package& zip, const Deck& deck)
{
  // The one count that every builder below receives, which keeps their slide numbers in step. With
  // no movies the deck is still complete, with its title slide alone.
  const size_t movies = deck.movies.size();
  zip.addText("[Content_Types].xml", contentTypesXml(movies));
  zip.addText("_rels/.rels", deck_parts::packageRels_xml);
  zip.addText("docProps/app.xml", appXml(movies));
  zip.addText("docProps/core.xml", coreXml(deck.title, utcNow()));
  zip.addText("ppt/presentation.xml", presentationXml(movies));
  zip.addText("ppt/_rels/presentation.xml.rels", presentationRelsXml(movies));
  zip.addText("ppt/presProps.xml", deck_parts::presProps_xml);
  zip.addText("ppt/viewProps.xml", deck_parts::viewProps_xml);
  zip.addText("ppt/tableStyles.xml", deck_parts::tableStyles_xml);
  // The colours, fonts and formats every part refers to by scheme name.
  zip.addText("ppt/theme/theme1.xml", deck_parts::theme1_xml);
  // Black slides, white text: the movies are drawn on black.
  zip.addText("ppt/slideMasters/slideMaster1.xml", deck_parts::slideMaster1_xml);
  zip.addText("ppt/slideMasters/_rels/slideMaster1.xml.rels", deck_parts::slideMaster1Rels_xml);
  zip.addText("ppt/slideLayouts/slideLayout1.xml", deck_parts::titleLayout_xml);
  zip.addText("ppt/slideLayouts/_rels/slideLayout1.xml.rels", deck_parts::layoutRels_xml);
  zip.addText("ppt/slideLayouts/slideLayout2.xml", deck_parts::movieLayout_xml);
  zip.addText("ppt/slideLayouts/_rels/slideLayout2.xml.rels", deck_parts::layoutRels_xml);
  zip.addText("ppt/slides/slide1.xml", titleSlideXml(deck.title, deck.subtitle));
  zip.addText("ppt/slides/_rels/slide1.xml.rels", deck_parts::titleSlideRels_xml);
  // For k = 1 this takes deck.movies[0] and writes slide2.xml, its relationships, media1.mp4 and
  // image1.png.
  for (size_t k = 1; k <= movies; ++k) {
    const DeckMovie& movie = deck.movies[k - 1];
    const std::string slide = slideName(k + 1);
    zip.addText("ppt/slides/" + slide, movieSlideXml(movie));
    zip.addText("ppt/slides/_rels/" + slide + ".rels", movieSlideRelsXml(k));
    zip.addFile("ppt/media/media" + std::to_string(k) + ".mp4", movie.moviePath);
    zip.addFile("ppt/media/image" + std::to_string(k) + ".png", movie.posterPath);
  }
}
}

void writeSlideDeck(const std::string& deckPath, const Deck& deck)
{
  // Begun before the archive is built, so a target that cannot be written is found out before the
  // movies are packed.
  FileReplacement file(deckPath);
  const auto fail = [&file](const std::string& why) {
    throw std::runtime_error("cannot write " + file.target() + ": " + why);
  };
  if (file.temporary().empty())
    fail(file.error().message());
  std::string bytes;
  // Errors from the archive speak of a part or an input file; they are caught here to put the
  // deck's name in front. The archive lives only inside this block, so its memory is released
  // before the deck is written.
  try {
    Package zip;
    addParts(zip, deck);
    bytes = zip.finish();
  } catch (const std::runtime_error& e) {
    fail(e.what());
  }
  // The commit is tried only after a complete write, so a partly written deck does not take the
  // target's place.
  if (!file.write(bytes.data(), bytes.size()) || !file.commit())
    fail(file.error().message());
}

void writePresentationDeck(const std::string& outputDir, const MovieFormat& format, const std::string& deckPath,
                           const MovieCounts& counts, const PresentationWords& words)
{
  const fs::path dir = outputDir.empty() ? fs::path(".") : fs::path(outputDir);
  Deck deck{words.title, "", {}};
  for (const PresentationEntry& e : presentationEntries(outputDir, format, counts, words)) {
    const std::string movie = (dir / e.movie).string(), poster = (dir / e.poster).string();
    std::error_code error;
    // A poster already there, such as one made for the web page, is used again without decoding.
    // If there is none and the movie gives no picture, the movie is left out of the deck, whereas
    // the page still lists it.
    if (!fs::is_regular_file(poster, error) && !writeFirstFramePng(movie, poster))
      continue;
    // The poster's size stands for the movie's, since writeFirstFramePng keeps the frame's width
    // and height.
    const auto [width, height] = pngSize(poster);
    const std::string name = fs::path(e.movie).stem().string();
    // Each frame counts as 40 ms, so 250 frames make 10000 ms. The name after the dash tells apart
    // movies that share a caption.
    deck.movies.push_back({e.caption + " \u2013 " + name, movie, poster, width, height, e.frames * 40, e.description});
  }
  // Counted after the loop, so movies left out are not included: 1 gives "1 movie", while 0 and 2
  // take the plural.
  deck.subtitle = std::to_string(deck.movies.size()) + (deck.movies.size() == 1 ? " movie" : " movies");
  writeSlideDeck(deckPath, deck);
}
