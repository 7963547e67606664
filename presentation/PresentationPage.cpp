#include "PresentationPage.h"

#include "FileReplace.h"
#include "Sequences.h"

#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPNGWriter.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {
std::string posterName(const std::string& movie)
{
  return fs::path(movie).replace_extension(".png").string();
}

// Errors name the file a reader would see, and why it was not written.
void throwUnlessMade(const FileReplacement& file)
{
  if (file.temporary().empty())
    throw std::runtime_error("cannot write " + file.target() + ": " + file.error().message());
}

void commitOrThrow(FileReplacement& file)
{
  if (!file.commit())
    throw std::runtime_error("cannot write " + file.target() + ": " + file.error().message());
}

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
  if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0)
    return nullptr;
  std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
  if (avformat_find_stream_info(format.get(), nullptr) < 0)
    return nullptr;
  const AVCodec* codec = nullptr;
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
  while (!flushed) {
    if (av_read_frame(format.get(), packet.get()) < 0) {
      avcodec_send_packet(decoder.get(), nullptr); // end of file: drain
      flushed = true;
    } else {
      const bool ours = packet->stream_index == stream;
      if (ours)
        avcodec_send_packet(decoder.get(), packet.get());
      av_packet_unref(packet.get());
      if (!ours)
        continue;
    }
    if (avcodec_receive_frame(decoder.get(), frame.get()) == 0)
      return frame;
  }
  return nullptr;
}
}

std::string htmlEscape(const std::string& text)
{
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

std::vector<PresentationEntry> presentationEntries(const std::string& outputDir, const MovieFormat& format)
{
  std::vector<PresentationEntry> entries;
  const fs::path dir = outputDir.empty() ? fs::path(".") : fs::path(outputDir);
  for (const MovieOfSequence& m : doAllMovies()) {
    const std::string file = movieFileName(m.movie->name, format);
    std::error_code error;
    if (!fs::is_regular_file(dir / file, error))
      continue;
    entries.push_back({file, posterName(file), m.sequence->button, m.movie->frames});
  }
  return entries;
}

bool writeFirstFramePng(const std::string& moviePath, const std::string& pngPath)
{
  const auto frame = decodeFirstFrame(moviePath);
  if (!frame)
    return false;
  const int width = frame->width, height = frame->height;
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
  uint8_t* top[4] = {pixels + size_t(height - 1) * stride, nullptr, nullptr, nullptr};
  const int strides[4] = {-stride, 0, 0, 0};
  sws_scale(scaler, frame->data, frame->linesize, 0, height, top, strides);
  sws_freeContext(scaler);

  FileReplacement png(pngPath);
  throwUnlessMade(png);
  vtkNew<vtkPNGWriter> writer;
  writer->SetInputData(image);
  writer->SetFileName(png.temporary().c_str());
  writer->Write();
  if (writer->GetErrorCode() != 0)
    throw std::runtime_error("cannot write " + pngPath);
  commitOrThrow(png);
  return true;
}

std::string presentationHtml(const std::vector<PresentationEntry>& entries)
{
  std::ostringstream html;
  html << R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Ondalume presentation</title>
<style>
html, body { margin: 0; height: 100%; background: #000; color: #ddd; font: 13px sans-serif; overflow: hidden; }
#stage { position: fixed; left: 0; right: 0; top: 0; bottom: 118px; }
#stage video { width: 100%; height: 100%; object-fit: contain; display: none; background: #000; }
#stage video.current { display: block; }
#strip { position: fixed; left: 0; right: 0; bottom: 0; height: 118px; display: flex; gap: 6px; align-items: flex-start;
  overflow-x: auto; overflow-y: hidden; padding: 4px 6px; box-sizing: border-box; background: #111; }
#strip button { flex: none; background: #222; color: inherit; border: 2px solid transparent; border-radius: 4px;
  padding: 2px; cursor: pointer; display: flex; flex-direction: column; align-items: center; font: inherit; }
#strip button.current { border-color: #e33; }
#strip img { height: 60px; display: block; }
#strip .caption { white-space: nowrap; }
#strip .part { color: #888; font-size: 11px; }
#empty { position: fixed; inset: 0; display: flex; align-items: center; justify-content: center; }
</style>
</head>
<body>
)";
  if (entries.empty())
    html << "<div id=\"empty\">No movies in this directory.</div>\n";
  html << "<div id=\"stage\">\n";
  for (const PresentationEntry& e : entries) {
    html << "<video src=\"" << htmlEscape(e.movie) << "\"";
    if (!e.poster.empty())
      html << " poster=\"" << htmlEscape(e.poster) << "\"";
    html << " preload=\"metadata\" playsinline muted data-frames=\"" << e.frames << "\"></video>\n";
  }
  html << "</div>\n<nav id=\"strip\">\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    const PresentationEntry& e = entries[i];
    html << "<button data-index=\"" << i << "\">";
    if (!e.poster.empty())
      html << "<img src=\"" << htmlEscape(e.poster) << "\" alt=\"\">";
    html << "<span class=\"caption\">" << htmlEscape(e.caption) << "</span><span class=\"part\">" << htmlEscape(fs::path(e.movie).stem().string())
         << "</span></button>\n";
  }
  html << R"(</nav>
<pre id="selftest" hidden></pre>
<script>
"use strict";
const videos = Array.from(document.querySelectorAll("#stage video"));
const buttons = Array.from(document.querySelectorAll("#strip button"));
let current = -1;

function show(index) {
  if (index < 0 || index >= videos.length || index === current)
    return;
  if (current >= 0) {
    videos[current].pause();
    videos[current].classList.remove("current");
    buttons[current].classList.remove("current");
  }
  current = index;
  const video = videos[current];
  video.classList.add("current");
  buttons[current].classList.add("current");
  buttons[current].scrollIntoView({block: "nearest", inline: "nearest"});
  video.currentTime = 0;
  const playing = video.play();
  if (playing)
    playing.catch(() => {});
}

document.addEventListener("keydown", (event) => {
  if (event.key === "ArrowRight" || event.key === " " || event.key === "PageDown") {
    show(current + 1);
    event.preventDefault();
  } else if (event.key === "ArrowLeft" || event.key === "PageUp") {
    show(current - 1);
    event.preventDefault();
  }
});
buttons.forEach((button, i) => button.addEventListener("click", () => { show(i); button.blur(); }));
show(0);

// ?selftest: once every movie has its length, the page writes what it
// found and what the keys did into #selftest, for a headless browser.
if (/[?&]selftest\b/.test(location.search)) {
  const report = document.getElementById("selftest");
  const key = (name) => document.dispatchEvent(new KeyboardEvent("keydown", {key: name, bubbles: true}));
  let done = false;
  const finish = () => {
    if (done)
      return;
    done = true;
    const lines = videos.map((v) =>
      "video " + v.getAttribute("src") + " readyState=" + v.readyState + " duration=" + v.duration +
      " frames=" + v.dataset.frames);
    lines.push("start " + current);
    key("ArrowRight");
    lines.push("right " + current);
    key(" ");
    lines.push("space " + current);
    key("ArrowLeft");
    lines.push("left " + current);
    report.textContent = lines.join("\n");
    report.dataset.done = "1";
  };
  const check = () => {
    if (videos.every((v) => v.readyState >= 1 || v.error))
      finish();
  };
  videos.forEach((v) => {
    v.addEventListener("loadedmetadata", check);
    v.addEventListener("error", check);
  });
  check();
  setTimeout(finish, 6000);
}
</script>
</body>
</html>
)";
  return html.str();
}

void writePresentationPage(const std::string& outputDir, const MovieFormat& format)
{
  const fs::path dir = outputDir.empty() ? fs::path(".") : fs::path(outputDir);
  std::vector<PresentationEntry> entries = presentationEntries(outputDir, format);
  // A movie that cannot be decoded is still listed, without a picture.
  for (PresentationEntry& e : entries)
    if (!writeFirstFramePng((dir / e.movie).string(), (dir / e.poster).string()))
      e.poster.clear();

  FileReplacement page((dir / presentationPageName).string());
  throwUnlessMade(page);
  {
    std::ofstream out(page.temporary(), std::ios::binary | std::ios::trunc);
    out << presentationHtml(entries);
    out.close();
    if (!out)
      throw std::runtime_error("cannot write " + page.target());
  }
  commitOrThrow(page);
}
