#include "PresentationPage.h"

#include "FileReplace.h"
#include "PageFiles.h"
#include "RunDescription.h"
#include "Sequences.h"

#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPNGWriter.h>
#include <vtkUnsignedCharArray.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace {
std::string posterName(const std::string& movie)
{
  return fs::path(movie).replace_extension(".png").string();
}

// Errors name the file a reader would see, and why it was not written.
void throwUnlessMade(const FileReplacement& file)
{
  // An empty temporary name is how a replacement that could not be started shows itself, so this
  // check comes before the first write.
  if (file.temporary().empty())
    throw std::runtime_error("cannot write " + file.target() + ": " + file.error().message());
}

void commitOrThrow(FileReplacement& file)
{
  if (!file.commit())
    throw std::runtime_error("cannot write " + file.target() + ": " + file.error().message());
}

// The page's template with each {{name}} replaced by its text. A name alone
// on its line stands for whole lines: its text ends in a line end (or is
// empty), so the template's line end after it goes. Inserted text is not
// looked at again.
std::string fillTemplate(std::string_view page, const std::map<std::string, std::string>& texts)
{
  std::string out;
  size_t at = 0;
  // In "<b>{{title}}</b>" open is 3 and close is 10, so the name is the 5 characters from 5, and
  // the search goes on at 12, just past the closing braces.
  for (size_t open; (open = page.find("{{", at)) != std::string_view::npos;) {
    const size_t close = page.find("}}", open);
    // An opening without a closing pair is plain text: the loop ends and the rest is copied as it
    // stands.
    if (close == std::string_view::npos)
      break;
    const auto text = texts.find(std::string(page.substr(open + 2, close - open - 2)));
    // A name missing from the map is a mismatch between template and program, not bad input, hence
    // a logic_error.
    if (text == texts.end())
      throw std::logic_error("the page's template has " + std::string(page.substr(open, close + 2 - open)));
    out.append(page, at, open - at);
    out += text->second;
    at = close + 2;
    // The test looks at the template, not at the output, so what was inserted before has no effect
    // on it. Without the skip, an empty text would leave a blank line behind.
    const bool wholeLine = (open == 0 || page[open - 1] == '\n') && at < page.size() && page[at] == '\n';
    if (wholeLine)
      ++at;
  }
  return out.append(page, at);
}

// FFmpeg's freeing functions take the address of a pointer and set it to null; here that is the
// deleter's own copy.
struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// The first decoded picture of the movie's video stream, or null.
std::unique_ptr<AVFrame, FrameFreer> decodeFirstFrame(const std::string& path)
{
  AVFormatContext* opened = nullptr;
  // A failed open leaves no context to free, so ownership is taken only after it succeeds.
  if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0)
    return nullptr;
  std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
  if (avformat_find_stream_info(format.get(), nullptr) < 0)
    return nullptr;
  const AVCodec* codec = nullptr;
  // Gives both the stream's index and a decoder for it; a negative index means the file has no
  // usable video.
  const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream < 0 || !codec)
    return nullptr;
  std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0)
    return nullptr;

  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
  bool flushed = false;
  // A decoder may need several packets before it gives a picture, so a receive that yields nothing
  // just leads to the next packet. At the end of the file the null packet makes it release what it
  // holds, and one last receive follows.
  while (!flushed) {
    if (av_read_frame(format.get(), packet.get()) < 0) {
      avcodec_send_packet(decoder.get(), nullptr); // end of file: drain
      flushed = true;
    } else {
      const bool ours = packet->stream_index == stream;
      if (ours)
        avcodec_send_packet(decoder.get(), packet.get());
      // The decoder keeps its own reference to the data, so the packet can be emptied here and
      // used again for the next read.
      av_packet_unref(packet.get());
      if (!ours)
        continue;
    }
    // The frame holds references to its picture buffers, so it stays valid after the decoder and
    // the file are closed on return.
    if (avcodec_receive_frame(decoder.get(), frame.get()) == 0)
      return frame;
  }
  return nullptr;
}
}

const char* const presentationTitle = "Seismic wave propagation";

std::string htmlEscape(const std::string& text)
{
  // One pass over the input, so the ampersands of the entities put out are not escaped again.
  // Bytes of UTF-8 characters go through unchanged.
  std::string out;
  for (char c : text) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default: out += c;
    }
  }
  return out;
}

PresentationWords wordsOf(const RunDescription& run, const std::string& title)
{
  PresentationWords words;
  words.title = title.empty() ? run.talkTitle() : title;
  // By the movie's short name, however the run file wrote it.
  for (const auto& [movie, slideTitle] : run.slideTitles)
    if (const MovieFile* m = findMovie(movie).movie)
      words.slideTitles[m->name.substr(0, m->name.find('.'))] = slideTitle;
  return words;
}

std::vector<PresentationEntry> presentationEntries(const std::string& outputDir, const MovieFormat& format,
                                                   const MovieCounts& counts, const PresentationWords& words)
{
  std::vector<PresentationEntry> entries;
  const fs::path dir = outputDir.empty() ? fs::path(".") : fs::path(outputDir);
  for (const MovieOfSequence& m : presentedMovies()) {
    const std::string file = movieFileName(m.movie->name, format);
    // With an error code the check does not throw: a path that cannot be examined counts as a
    // movie that is not there.
    std::error_code error;
    if (!fs::is_regular_file(dir / file, error))
      continue;
    // Titles are looked up without the extension, so the same words serve every movie format.
    const auto own = words.slideTitles.find(fs::path(m.movie->name).stem().string());
    const std::string caption = own != words.slideTitles.end() ? own->second : m.sequence->button;
    entries.push_back({file, posterName(file), caption, counts.frames(*m.movie), m.movie->description});
  }
  return entries;
}

bool writeFirstFramePng(const std::string& moviePath, const std::string& pngPath)
{
  // False is kept for a movie that gives no picture, which callers can live with; failing to
  // encode or write the PNG throws.
  const auto frame = decodeFirstFrame(moviePath);
  if (!frame)
    return false;
  const int width = frame->width, height = frame->height;
  // Source and target have the same size: only the pixel format changes, to the three bytes per
  // pixel that the image below holds.
  SwsContext* scaler = sws_getContext(width, height, AVPixelFormat(frame->format), width, height, AV_PIX_FMT_RGB24,
                                      SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!scaler)
    return false;
  vtkNew<vtkImageData> image;
  image->SetDimensions(width, height, 1);
  image->AllocateScalars(VTK_UNSIGNED_CHAR, 3);
  auto* pixels = static_cast<uint8_t*>(image->GetScalarPointer());
  // VTK's rows run bottom-up: the scaler writes the top row last.
  const int stride = width * 3;
  // For 1920 by 1080 the stride is 5760, so the first row goes to byte 1079 * 5760 = 6215040, and
  // the negative stride steps back one row at a time to byte 0.
  uint8_t* top[4] = {pixels + size_t(height - 1) * stride, nullptr, nullptr, nullptr};
  const int strides[4] = {-stride, 0, 0, 0};
  sws_scale(scaler, frame->data, frame->linesize, 0, height, top, strides);
  sws_freeContext(scaler);

  // Encoded in memory and written through the replacement, which never
  // makes its temporary again once a signal's clean-up has removed it.
  vtkNew<vtkPNGWriter> writer;
  writer->SetInputData(image);
  writer->WriteToMemoryOn();
  writer->Write();
  vtkUnsignedCharArray* bytes = writer->GetResult();
  // VTK reports failure through the error code and not by throwing, so it has to be asked.
  if (writer->GetErrorCode() != 0 || !bytes)
    throw std::runtime_error("cannot write " + pngPath);
  FileReplacement png(pngPath);
  throwUnlessMade(png);
  if (!png.write(bytes->GetPointer(0), size_t(bytes->GetNumberOfValues())))
    throw std::runtime_error("cannot write " + pngPath + ": " + png.error().message());
  commitOrThrow(png);
  return true;
}

std::string presentationHtml(const std::vector<PresentationEntry>& entries, const std::string& title)
{
  std::ostringstream videos, posters;
  for (size_t i = 0; i < entries.size(); ++i) {
    const PresentationEntry& e = entries[i];
    const std::string name = htmlEscape(fs::path(e.movie).stem().string());
    videos << "<video src=\"" << htmlEscape(e.movie) << "\"";
    if (!e.poster.empty())
      videos << " poster=\"" << htmlEscape(e.poster) << "\"";
    videos << " preload=\"metadata\" playsinline muted data-frames=\"" << e.frames << "\" data-caption=\""
           << htmlEscape(e.caption) << "\" data-name=\"" << name << "\" data-description=\""
           << htmlEscape(e.description) << "\"></video>\n";

    // The index is the entry's place in the list. Both streams grow in the same loop, so button i
    // belongs to the i-th video element.
    posters << "<button data-index=\"" << i << "\" title=\"" << htmlEscape(e.description) << "\">";
    if (!e.poster.empty())
      posters << "<img src=\"" << htmlEscape(e.poster) << "\" alt=\"\">";
    else
      posters << "<span class=\"noposter\">no picture</span>";
    posters << "<span class=\"caption\">" << htmlEscape(e.caption) << "</span><span class=\"part\">" << name
            << "</span></button>\n";
  }
  // Style and script go in as they are, since escaping would break them; the title is user text
  // and is escaped. The notice, the videos and the posters end in a line end whenever they are not
  // empty, as whole-line names require.
  return fillTemplate(page_files::page_html,
                      {{"title", htmlEscape(title)},
                       {"style", std::string(page_files::page_css)},
                       {"script", std::string(page_files::page_js)},
                       {"empty", entries.empty() ? "<div id=\"empty\">No movies in this directory.</div>\n" : ""},
                       {"videos", videos.str()},
                       {"posters", posters.str()}});
}

void writePresentationPage(const std::string& outputDir, const MovieFormat& format, const MovieCounts& counts,
                           const PresentationWords& words)
{
  const fs::path dir = outputDir.empty() ? fs::path(".") : fs::path(outputDir);
  std::vector<PresentationEntry> entries = presentationEntries(outputDir, format, counts, words);
  // A movie that cannot be decoded is still listed, without a picture.
  for (PresentationEntry& e : entries)
    if (!writeFirstFramePng((dir / e.movie).string(), (dir / e.poster).string()))
      e.poster.clear();

  // The page is begun only after the posters are done, so the pictures it names are already in
  // place when it appears.
  FileReplacement page((dir / presentationPageName).string());
  throwUnlessMade(page);
  const std::string html = presentationHtml(entries, words.title);
  if (!page.write(html.data(), html.size()))
    throw std::runtime_error("cannot write " + page.target() + ": " + page.error().message());
  commitOrThrow(page);
}
