// Checks of a written slide deck: the package read back with libzip (every
// XML part well-formed, every part with its content type, every
// relationship resolving, each movie stored once), and the deck as a real
// program shows it: LibreOffice Impress converts it to PDF, one page per
// slide, and the page of each movie slide shows that movie's poster.
#pragma once

#include "SlideDeck.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <vtkSmartPointer.h>
#include <vtkXMLDataElement.h>
#include <vtkXMLUtilities.h>
#include <zip.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace deck_check {

struct Entry {
  std::string bytes;
  bool stored = false; // kept uncompressed
};

// The archive's entries by name; empty when it cannot be opened.
inline std::map<std::string, Entry> readDeck(const std::string& path)
{
  std::map<std::string, Entry> entries;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) {
    ADD_FAILURE() << path << ": not a zip archive (libzip error " << error << ")";
    return entries;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
    Entry& e = entries[stat.name];
    e.stored = stat.comp_method == ZIP_CM_STORE;
    e.bytes.resize(stat.size);
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
    EXPECT_NE(file, nullptr) << stat.name;
    if (file) {
      EXPECT_EQ(zip_fread(file, e.bytes.data(), stat.size), zip_int64_t(stat.size)) << stat.name;
      zip_fclose(file);
    }
  }
  zip_close(archive);
  return entries;
}

inline vtkSmartPointer<vtkXMLDataElement> parseXml(const std::string& text)
{
  vtkSmartPointer<vtkXMLDataElement> root;
  root.TakeReference(vtkXMLUtilities::ReadElementFromString(text.c_str()));
  return root;
}

// Every attribute of the element and those inside it: name -> values.
inline void collectAttributes(vtkXMLDataElement* e, std::multimap<std::string, std::string>& out)
{
  for (int i = 0; i < e->GetNumberOfAttributes(); ++i)
    out.emplace(e->GetAttributeName(i), e->GetAttributeValue(i));
  for (int i = 0; i < e->GetNumberOfNestedElements(); ++i)
    collectAttributes(e->GetNestedElement(i), out);
}

inline std::vector<vtkXMLDataElement*> elementsNamed(vtkXMLDataElement* e, const std::string& name)
{
  std::vector<vtkXMLDataElement*> found;
  if (e->GetName() && name == e->GetName())
    found.push_back(e);
  for (int i = 0; i < e->GetNumberOfNestedElements(); ++i)
    for (vtkXMLDataElement* inner : elementsNamed(e->GetNestedElement(i), name))
      found.push_back(inner);
  return found;
}

// "ppt/slides/slide2.xml" -> "ppt/slides/_rels/slide2.xml.rels"
inline std::string relsOf(const std::string& part)
{
  const std::filesystem::path p(part);
  return (p.parent_path() / "_rels" / (p.filename().string() + ".rels")).string();
}

// A relationship's target as a part name in the archive.
inline std::string resolve(const std::string& rels, const std::string& target)
{
  // "ppt/slides/_rels/slide2.xml.rels" belongs to "ppt/slides/".
  std::filesystem::path base = std::filesystem::path(rels).parent_path().parent_path();
  return (base / target).lexically_normal().string();
}

struct Relationship {
  std::string type, target; // target resolved to a part name
};

inline std::map<std::string, Relationship> relationshipsOf(const std::map<std::string, Entry>& deck,
                                                          const std::string& rels)
{
  std::map<std::string, Relationship> list;
  const auto found = deck.find(rels);
  if (found == deck.end())
    return list;
  vtkSmartPointer<vtkXMLDataElement> root = parseXml(found->second.bytes);
  if (!root)
    return list;
  for (vtkXMLDataElement* r : elementsNamed(root, "Relationship"))
    list[r->GetAttribute("Id")] = {r->GetAttribute("Type"), resolve(rels, r->GetAttribute("Target"))};
  return list;
}

const std::string videoType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/video";
const std::string mediaType = "http://schemas.microsoft.com/office/2007/relationships/media";
const std::string imageType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// The package as PowerPoint reads it: the structure, the content types,
// the relationships, and each movie (the bytes of movies[k]) stored once
// and shown on slide k + 2 with poster k.
inline void expectWellMadeDeck(const std::string& path, const std::vector<std::string>& movies,
                               const std::vector<std::string>& posters, const std::vector<std::string>& titles)
{
  const std::map<std::string, Entry> deck = readDeck(path);
  ASSERT_FALSE(deck.empty());

  // Every XML part parses.
  for (const auto& [name, entry] : deck)
    if (name.size() > 4 && (name.substr(name.size() - 4) == ".xml" || name.substr(name.size() - 5) == ".rels")) {
      EXPECT_TRUE(parseXml(entry.bytes)) << name << " is not well-formed XML";
    }

  // Every part has a content type, and every override names a part.
  ASSERT_TRUE(deck.count("[Content_Types].xml"));
  vtkSmartPointer<vtkXMLDataElement> types = parseXml(deck.at("[Content_Types].xml").bytes);
  ASSERT_TRUE(types);
  std::map<std::string, std::string> byExtension, byPart;
  for (vtkXMLDataElement* d : elementsNamed(types, "Default"))
    byExtension[d->GetAttribute("Extension")] = d->GetAttribute("ContentType");
  for (vtkXMLDataElement* o : elementsNamed(types, "Override")) {
    byPart[o->GetAttribute("PartName")] = o->GetAttribute("ContentType");
    EXPECT_TRUE(deck.count(std::string(o->GetAttribute("PartName")).substr(1))) << o->GetAttribute("PartName");
  }
  EXPECT_EQ(byExtension["mp4"], "video/mp4");
  EXPECT_EQ(byExtension["png"], "image/png");
  EXPECT_EQ(byExtension["rels"], "application/vnd.openxmlformats-package.relationships+xml");
  for (const auto& [name, entry] : deck) {
    if (name == "[Content_Types].xml")
      continue;
    const std::string extension = name.substr(name.rfind('.') + 1); // "_rels/.rels" too
    EXPECT_TRUE(byPart.count("/" + name) || byExtension.count(extension)) << name << " has no content type";
  }
  const std::string pml = "application/vnd.openxmlformats-officedocument.presentationml.";
  EXPECT_EQ(byPart["/ppt/presentation.xml"], pml + "presentation.main+xml");
  EXPECT_EQ(byPart["/ppt/slideMasters/slideMaster1.xml"], pml + "slideMaster+xml");
  EXPECT_EQ(byPart["/ppt/theme/theme1.xml"], "application/vnd.openxmlformats-officedocument.theme+xml");
  EXPECT_EQ(byPart["/docProps/core.xml"], "application/vnd.openxmlformats-package.core-properties+xml");
  EXPECT_EQ(byPart["/docProps/app.xml"], "application/vnd.openxmlformats-officedocument.extended-properties+xml");

  // Every relationship of every part leads to a part, and every r:
  // attribute of a part names one of its relationships.
  for (const auto& [name, entry] : deck) {
    if (name.find("_rels/") == std::string::npos)
      continue;
    for (const auto& [id, r] : relationshipsOf(deck, name))
      EXPECT_TRUE(deck.count(r.target)) << name << " " << id << " -> " << r.target << ": no such part";
  }
  for (const auto& [name, entry] : deck) {
    if (name.substr(0, 4) != "ppt/" || name.find("_rels/") != std::string::npos || name.find(".xml") == std::string::npos)
      continue;
    vtkSmartPointer<vtkXMLDataElement> root = parseXml(entry.bytes);
    if (!root)
      continue;
    std::multimap<std::string, std::string> attributes;
    collectAttributes(root, attributes);
    const auto rels = relationshipsOf(deck, relsOf(name));
    for (const auto& [attribute, value] : attributes)
      if (attribute.rfind("r:", 0) == 0 && !value.empty()) {
        EXPECT_TRUE(rels.count(value)) << name << ": " << attribute << "=\"" << value << "\" has no relationship";
      }
  }

  // The presentation: 16:9, the title slide and one slide per movie.
  ASSERT_TRUE(deck.count("ppt/presentation.xml"));
  vtkSmartPointer<vtkXMLDataElement> presentation = parseXml(deck.at("ppt/presentation.xml").bytes);
  ASSERT_TRUE(presentation);
  const auto size = elementsNamed(presentation, "p:sldSz"), notes = elementsNamed(presentation, "p:notesSz");
  ASSERT_EQ(size.size(), 1u);
  EXPECT_STREQ(size[0]->GetAttribute("cx"), "12192000");
  EXPECT_STREQ(size[0]->GetAttribute("cy"), "6858000");
  EXPECT_EQ(notes.size(), 1u);
  const auto slideIds = elementsNamed(presentation, "p:sldId");
  ASSERT_EQ(slideIds.size(), movies.size() + 1);
  const auto presentationRels = relationshipsOf(deck, "ppt/_rels/presentation.xml.rels");

  // Each movie once in the archive, uncompressed, and on its slide.
  int mediaFiles = 0;
  for (const auto& [name, entry] : deck)
    if (name.rfind("ppt/media/", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".mp4") {
      ++mediaFiles;
      EXPECT_TRUE(entry.stored) << name;
    }
  EXPECT_EQ(mediaFiles, int(movies.size()));
  for (size_t k = 0; k < movies.size(); ++k) {
    const std::string slide = presentationRels.count(slideIds[k + 1]->GetAttribute("r:id"))
                                ? presentationRels.at(slideIds[k + 1]->GetAttribute("r:id")).target
                                : "";
    ASSERT_TRUE(deck.count(slide)) << "slide of " << movies[k];
    const auto rels = relationshipsOf(deck, relsOf(slide));
    vtkSmartPointer<vtkXMLDataElement> root = parseXml(deck.at(slide).bytes);
    ASSERT_TRUE(root) << slide;
    const auto videoFile = elementsNamed(root, "a:videoFile"), media = elementsNamed(root, "p14:media");
    const auto blip = elementsNamed(root, "a:blip");
    ASSERT_EQ(videoFile.size(), 1u) << slide;
    ASSERT_EQ(media.size(), 1u) << slide;
    ASSERT_EQ(blip.size(), 1u) << slide;
    const auto relationship = [&](const char* id) { return rels.count(id) ? rels.at(id) : Relationship{}; };
    const Relationship video = relationship(videoFile[0]->GetAttribute("r:link"));
    const Relationship embedded = relationship(media[0]->GetAttribute("r:embed"));
    const Relationship poster = relationship(blip[0]->GetAttribute("r:embed"));
    EXPECT_EQ(video.type, videoType) << slide;
    EXPECT_EQ(embedded.type, mediaType) << slide;
    EXPECT_EQ(poster.type, imageType) << slide;
    EXPECT_EQ(video.target, embedded.target) << slide << ": one file for both";
    EXPECT_TRUE(deck.count(video.target) && deck.at(video.target).bytes == testing_support::bytesOf(movies[k]))
      << slide << " does not hold " << movies[k];
    EXPECT_TRUE(deck.count(poster.target) && deck.at(poster.target).bytes == testing_support::bytesOf(posters[k]))
      << slide << " does not show " << posters[k];

    // The title (its first paragraph; what the movie shows may follow),
    // and the movie played by the slide's timing.
    std::string text;
    for (vtkXMLDataElement* t : elementsNamed(elementsNamed(root, "a:p").at(0), "a:t"))
      text += t->GetCharacterData() ? t->GetCharacterData() : "";
    EXPECT_EQ(text, titles[k]) << slide;
    const auto picture = elementsNamed(root, "p:pic");
    ASSERT_EQ(picture.size(), 1u);
    const std::string pictureId = elementsNamed(picture[0], "p:cNvPr")[0]->GetAttribute("id");
    const auto mediaNodes = elementsNamed(root, "p:cMediaNode"), calls = elementsNamed(root, "p:cmd");
    ASSERT_EQ(mediaNodes.size(), 1u) << slide;
    ASSERT_EQ(calls.size(), 1u) << slide;
    EXPECT_STREQ(calls[0]->GetAttribute("cmd"), "playFrom(0.0)");
    EXPECT_EQ(elementsNamed(mediaNodes[0], "p:spTgt")[0]->GetAttribute("spid"), pictureId);
    EXPECT_EQ(elementsNamed(calls[0], "p:spTgt")[0]->GetAttribute("spid"), pictureId);
  }
}

// The deck converted to PDF by LibreOffice Impress, with a profile of its
// own; the PDF's path.
inline std::string convertToPdf(const std::string& deck, const std::string& work)
{
  const std::string profile = testing_support::freshDirectory(work + "-office");
  const std::string out = testing_support::freshDirectory(work + "-pdf");
  const RunResult r = testing_support::run({"soffice", "-env:UserInstallation=file://" + profile, "--headless",
                                            "--convert-to", "pdf", "--outdir", out, deck});
  EXPECT_EQ(r.status, 0) << r.output;
  return out + "/" + std::filesystem::path(deck).stem().string() + ".pdf";
}

inline int pdfPages(const std::string& pdf)
{
  const RunResult r = testing_support::run({"pdfinfo", pdf});
  std::smatch m;
  const std::regex pages(R"(Pages:\s+(\d+))");
  if (r.status != 0 || !std::regex_search(r.output, m, pages)) {
    ADD_FAILURE() << r.output;
    return -1;
  }
  return std::stoi(m[1]);
}

// Page n (from 1) as a picture at 50 pixels to the inch.
inline testing_support::Picture renderPage(const std::string& pdf, int page)
{
  const std::string prefix = pdf + "-page";
  const RunResult r = testing_support::run({"pdftoppm", "-png", "-r", "50", "-singlefile", "-f", std::to_string(page),
                                            "-l", std::to_string(page), pdf, prefix});
  EXPECT_EQ(r.status, 0) << r.output;
  return testing_support::readPng(prefix + ".png");
}

// Mean difference per channel (0 to 255) between the part of the page
// where the slide puts rect and the picture, compared in blocks of block x
// block page pixels: the two scalings draw thin lines differently, which
// the block's mean evens out. The edge pixels are left out.
inline double meanDifference(const testing_support::Picture& page, const SlideRect& rect,
                             const testing_support::Picture& picture, int block = 6)
{
  const double scale = page.width / double(slideWidthEmu);
  const int x0 = int(std::lround(rect.x * scale)), y0 = int(std::lround(rect.y * scale));
  const int w = int(std::lround(rect.cx * scale)), h = int(std::lround(rect.cy * scale));
  if (w < 4 * block || h < 4 * block || x0 + w > page.width || y0 + h > page.height || picture.width == 0)
    return 255;
  // The mean of each channel over a block, on the page and in the picture.
  const auto pageMean = [&](int bx, int by, int c) {
    double sum = 0;
    for (int y = by; y < by + block; ++y)
      for (int x = bx; x < bx + block; ++x)
        sum += page.at(x0 + x, y0 + y)[c];
    return sum / (block * block);
  };
  const auto pictureMean = [&](int bx, int by, int c) {
    const int px0 = bx * picture.width / w, px1 = std::max(px0 + 1, (bx + block) * picture.width / w);
    const int py0 = by * picture.height / h, py1 = std::max(py0 + 1, (by + block) * picture.height / h);
    double sum = 0;
    for (int y = py0; y < py1; ++y)
      for (int x = px0; x < px1; ++x)
        sum += picture.at(x, y)[c];
    return sum / double((py1 - py0) * (px1 - px0));
  };
  double sum = 0;
  long count = 0;
  for (int by = 2; by + block <= h - 2; by += block)
    for (int bx = 2; bx + block <= w - 2; bx += block)
      for (int c = 0; c < 3; ++c) {
        sum += std::abs(pageMean(bx, by, c) - pictureMean(bx, by, c));
        ++count;
      }
  return sum / double(count);
}

// LibreOffice shows every slide, and each movie slide its own poster:
// close to it, much closer than to an empty slide, and closer than to any
// other poster that looks different.
inline void expectOfficeShowsPosters(const std::string& deck, const std::vector<std::string>& posters,
                                     const std::string& work)
{
  const std::string pdf = convertToPdf(deck, work);
  ASSERT_EQ(pdfPages(pdf), int(posters.size()) + 1);
  std::vector<testing_support::Picture> pictures;
  for (const std::string& poster : posters)
    pictures.push_back(testing_support::readPng(poster));
  for (size_t k = 0; k < posters.size(); ++k) {
    const testing_support::Picture page = renderPage(pdf, int(k) + 2);
    const SlideRect rect = movieRect(pictures[k].width, pictures[k].height);
    const double own = meanDifference(page, rect, pictures[k]);
    EXPECT_LT(own, 10) << "page " << k + 2 << " does not show " << posters[k];
    const testing_support::Picture black{pictures[k].width, pictures[k].height,
                                         std::vector<uint8_t>(pictures[k].rgb.size(), 0)};
    EXPECT_LT(own, 0.5 * meanDifference(page, rect, black)) << "page " << k + 2 << " shows nothing";
    for (size_t other = 0; other < posters.size(); ++other) {
      if (other == k || pictures[other].width != pictures[k].width || pictures[other].height != pictures[k].height ||
          testing_support::psnr(pictures[other], pictures[k]) > 30)
        continue;
      EXPECT_LT(own, meanDifference(page, rect, pictures[other])) << "page " << k + 2 << " shows " << posters[other];
    }
  }
}

} // namespace deck_check
