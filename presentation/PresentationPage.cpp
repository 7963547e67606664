#include "PresentationPage.h"

#include "FileReplace.h"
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

const char* const presentationTitle = "Seismic wave propagation";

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

std::vector<PresentationEntry> presentationEntries(const std::string& outputDir, const MovieFormat& format,
                                                   const MovieCounts& counts)
{
  std::vector<PresentationEntry> entries;
  const fs::path dir = outputDir.empty() ? fs::path(".") : fs::path(outputDir);
  for (const MovieOfSequence& m : doAllMovies()) {
    const std::string file = movieFileName(m.movie->name, format);
    std::error_code error;
    if (!fs::is_regular_file(dir / file, error))
      continue;
    entries.push_back({file, posterName(file), m.sequence->button, counts.frames(*m.movie)});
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

  // Encoded in memory and written through the replacement, which never
  // makes its temporary again once a signal's clean-up has removed it.
  vtkNew<vtkPNGWriter> writer;
  writer->SetInputData(image);
  writer->WriteToMemoryOn();
  writer->Write();
  vtkUnsignedCharArray* bytes = writer->GetResult();
  if (writer->GetErrorCode() != 0 || !bytes)
    throw std::runtime_error("cannot write " + pngPath);
  FileReplacement png(pngPath);
  throwUnlessMade(png);
  if (!png.write(bytes->GetPointer(0), size_t(bytes->GetNumberOfValues())))
    throw std::runtime_error("cannot write " + pngPath + ": " + png.error().message());
  commitOrThrow(png);
  return true;
}

std::string presentationHtml(const std::vector<PresentationEntry>& entries)
{
  std::ostringstream html;
  html << R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)html" << htmlEscape(presentationTitle) << R"html(</title>
<style>
html, body { margin: 0; height: 100%; background: #000; color: #ddd; font: 14px sans-serif; overflow: hidden; }
button { font: inherit; color: inherit; cursor: pointer; }
#titlebar { position: fixed; left: 0; right: 0; top: 0; height: 44px; display: flex; align-items: center; gap: 12px;
  padding: 0 12px; box-sizing: border-box; background: #111; border-bottom: 1px solid #222; }
#titlebar h1 { font-size: 18px; font-weight: 600; margin: 0; white-space: nowrap; color: #fff; }
#now { flex: 1; min-width: 0; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; color: #aaa; }
#controls { display: flex; gap: 6px; }
#controls button { background: #222; border: 1px solid #333; border-radius: 4px; padding: 4px 10px; min-width: 36px; }
#controls button[aria-pressed="true"] { background: #533; border-color: #e33; }
#stage { position: fixed; left: 0; right: 0; top: 44px; bottom: 0; }
#stage video { width: 100%; height: 100%; object-fit: contain; display: none; background: #000; }
#stage video.current { display: block; }
#sign { position: absolute; top: 12px; right: 12px; padding: 6px 14px; border-radius: 16px; background: rgba(20,20,20,.85);
  border: 1px solid #555; color: #fff; font-size: 15px; }
#sign[data-kind="ended"] { border-color: #e33; }
#sign[data-kind="start"] { top: 50%; right: 50%; transform: translate(50%, -50%); font-size: 22px; padding: 18px 28px;
  border-radius: 10px; text-align: center; }
#strip { position: fixed; left: 0; right: 0; bottom: 0; display: flex; gap: 8px; align-items: flex-start;
  overflow-x: auto; overflow-y: hidden; padding: 6px 8px; box-sizing: border-box; background: rgba(17,17,17,.92);
  scrollbar-width: thin; scrollbar-color: #555 #111; transition: opacity .3s; }
#strip button { flex: none; width: 172px; background: #222; border: 2px solid transparent; border-radius: 4px;
  padding: 3px; display: flex; flex-direction: column; align-items: center; }
#strip button.current { border-color: #e33; }
#strip img { width: 160px; height: auto; display: block; background: #000; }
#strip .noposter { width: 160px; height: 90px; display: flex; align-items: center; justify-content: center; background: #000; color: #666; }
#strip .caption { white-space: nowrap; max-width: 160px; overflow: hidden; text-overflow: ellipsis; }
#strip .part { color: #888; font-size: 12px; }
body.idle #strip, body.presenting #strip { opacity: 0; visibility: hidden; }
body.idle #stage { cursor: none; }
body.presenting #titlebar { display: none; }
body.presenting #stage { top: 0; }
#help { position: fixed; inset: 0; display: flex; align-items: center; justify-content: center; background: rgba(0,0,0,.7); }
#help[hidden] { display: none; }
#help div { background: #161616; border: 1px solid #444; border-radius: 8px; padding: 16px 24px; }
#help h2 { margin: 0 0 10px; font-size: 18px; color: #fff; }
#help td { padding: 3px 10px; }
#help kbd { background: #2a2a2a; border: 1px solid #555; border-radius: 3px; padding: 1px 6px; font: 13px monospace; }
#empty { position: fixed; inset: 0; display: flex; align-items: center; justify-content: center; }
</style>
</head>
<body>
<header id="titlebar"><h1>)html" << htmlEscape(presentationTitle) << R"html(</h1><span id="now"></span>
<span id="controls"><button id="playpause" title="Play or pause (Space, K)">&#9199;</button><button id="replay" title="Replay (R)">&#8634;</button><button id="auto" title="Go on to the next movie at the end (A)" aria-pressed="false">Auto</button><button id="fullscreen" title="Full screen (F)">Full screen</button><button id="helpbutton" title="Keys (?)">?</button></span></header>
)html";
  if (entries.empty())
    html << "<div id=\"empty\">No movies in this directory.</div>\n";
  html << "<div id=\"stage\">\n";
  for (const PresentationEntry& e : entries) {
    html << "<video src=\"" << htmlEscape(e.movie) << "\"";
    if (!e.poster.empty())
      html << " poster=\"" << htmlEscape(e.poster) << "\"";
    html << " preload=\"metadata\" playsinline muted data-frames=\"" << e.frames << "\" data-caption=\""
         << htmlEscape(e.caption) << "\" data-name=\"" << htmlEscape(fs::path(e.movie).stem().string()) << "\"></video>\n";
  }
  html << "<div id=\"sign\" hidden></div>\n</div>\n<nav id=\"strip\">\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    const PresentationEntry& e = entries[i];
    html << "<button data-index=\"" << i << "\">";
    if (!e.poster.empty())
      html << "<img src=\"" << htmlEscape(e.poster) << "\" alt=\"\">";
    else
      html << "<span class=\"noposter\">no picture</span>";
    html << "<span class=\"caption\">" << htmlEscape(e.caption) << "</span><span class=\"part\">" << htmlEscape(fs::path(e.movie).stem().string())
         << "</span></button>\n";
  }
  html << R"html(</nav>
<div id="help" hidden><div><h2>Keys</h2><table id="keys"></table></div></div>
<pre id="selftest" hidden></pre>
<script>
"use strict";
const videos = Array.from(document.querySelectorAll("#stage video"));
const buttons = Array.from(document.querySelectorAll("#strip button"));
const strip = document.getElementById("strip");
const sign = document.getElementById("sign");
const help = document.getElementById("help");
const body = document.body;
let current = -1;
let started = false;   // nothing plays before the first key or click
let autoAdvance = false;
let idleTimer = 0;
const idleMs = 3000;

function setSign(kind, text) {
  sign.dataset.kind = kind;
  sign.textContent = text;
  sign.hidden = kind === "none";
}

// The page's state as attributes, for a look from outside (and a test).
function update() {
  const video = videos[current];
  let state = "waiting";
  if (started && video)
    state = video.dataset.ended === "1" ? "ended" : video.paused ? "paused" : "playing";
  body.dataset.state = state;
  body.dataset.current = String(current);
  body.dataset.auto = autoAdvance ? "1" : "0";
  document.getElementById("auto").setAttribute("aria-pressed", String(autoAdvance));
  document.getElementById("playpause").innerHTML = state === "playing" ? "&#10074;&#10074;" : "&#9654;";
  if (video)
    document.getElementById("now").textContent = (current + 1) + " / " + videos.length + "  \u00B7  " +
      video.dataset.caption + " \u2013 " + video.dataset.name;
  if (state === "waiting")
    setSign("start", "\u25B6  Press \u2192 or Space, or click, to start");
  else if (state === "ended")
    setSign("ended", "\u25A0  End of " + video.dataset.name +
      (current + 1 < videos.length ? "  \u2013  \u2192 next, R replay" : "  \u2013  last movie; R replay"));
  else if (state === "paused")
    setSign("paused", "\u275A\u275A  Paused  \u2013  Space to play");
  else
    setSign("none", "");
}

function play(video) {
  video.dataset.ended = "0";
  const playing = video.play();
  if (playing)
    playing.catch(() => update());
}

// The strip scrolls so that the current poster is whole, with a margin.
function reveal(button) {
  const margin = 8;
  const left = button.offsetLeft - margin, right = button.offsetLeft + button.offsetWidth + margin;
  if (left < strip.scrollLeft)
    strip.scrollLeft = left;
  else if (right > strip.scrollLeft + strip.clientWidth)
    strip.scrollLeft = right - strip.clientWidth;
}

function show(index) {
  if (index < 0 || index >= videos.length)
    return;
  if (index !== current) {
    if (current >= 0) {
      videos[current].pause();
      videos[current].classList.remove("current");
      buttons[current].classList.remove("current");
    }
    current = index;
    videos[current].classList.add("current");
    videos[current].preload = "auto";
    buttons[current].classList.add("current");
    reveal(buttons[current]);
  }
  const video = videos[current];
  video.dataset.ended = "0";
  video.currentTime = 0;
  if (started)
    play(video);
  update();
}

function start() {
  started = true;
  show(current);
}

// Keys that move on start the first movie when nothing plays yet.
function next() { started ? show(current + 1) : start(); }
function previous() { started ? show(current - 1) : start(); }
function goTo(index) { started = true; show(index); }

function togglePlay() {
  const video = videos[current];
  if (!started || !video)
    return start();
  if (video.dataset.ended === "1" || video.paused) {
    if (video.dataset.ended === "1")
      video.currentTime = 0;
    play(video);
  } else {
    video.pause();
  }
  update();
}

function replay() { started = true; show(current); }

function toggleAuto() { autoAdvance = !autoAdvance; update(); }

// Full screen where the browser grants it; where it does not, the same
// view in the window: the movie alone, without the bars.
function setPresenting(on) {
  body.classList.toggle("presenting", on);
  body.dataset.presenting = on ? "1" : "0";
  if (current >= 0)
    reveal(buttons[current]);
}
function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
    return;
  }
  if (body.classList.contains("presenting"))
    return setPresenting(false);
  setPresenting(true);
  const root = document.documentElement;
  body.dataset.fullscreen = "asked";
  if (root.requestFullscreen)
    root.requestFullscreen().then(() => { body.dataset.fullscreen = "granted"; },
                                  () => { body.dataset.fullscreen = "refused"; });
}
document.addEventListener("fullscreenchange", () => setPresenting(!!document.fullscreenElement));

function toggleHelp(on) {
  help.hidden = on === undefined ? !help.hidden : !on;
  body.dataset.help = help.hidden ? "0" : "1";
}

function escape() {
  if (!help.hidden)
    toggleHelp(false);
  else if (body.classList.contains("presenting") && !document.fullscreenElement)
    setPresenting(false);
}

// Every key the page knows, as the help lists them.
const keys = [
  {keys: ["ArrowRight", "PageDown"], shown: ["\u2192", "PageDown"], what: "next movie (the first key starts the first)", run: next},
  {keys: ["ArrowLeft", "PageUp"], shown: ["\u2190", "PageUp"], what: "previous movie", run: previous},
  {keys: ["Home"], shown: ["Home"], what: "first movie", run: () => goTo(0)},
  {keys: ["End"], shown: ["End"], what: "last movie", run: () => goTo(videos.length - 1)},
  {keys: [" ", "k"], shown: ["Space", "K"], what: "pause or play", run: togglePlay},
  {keys: ["r"], shown: ["R"], what: "play the movie again from its start", run: replay},
  {keys: ["a"], shown: ["A"], what: "go on to the next movie at the end (off: the last picture stays)", run: toggleAuto},
  {keys: ["f"], shown: ["F"], what: "full screen, without the bars", run: toggleFullScreen},
  {keys: ["?"], shown: ["?"], what: "this list of keys", run: () => toggleHelp()},
  {keys: ["Escape"], shown: ["Esc"], what: "close this list, leave full screen", run: escape},
];
document.getElementById("keys").innerHTML = keys.map((k) =>
  "<tr><td>" + k.shown.map((s) => "<kbd>" + s + "</kbd>").join(" ") + "</td><td>" + k.what + "</td></tr>").join("");

document.addEventListener("keydown", (event) => {
  if (event.ctrlKey || event.metaKey || event.altKey)
    return;
  const name = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  const key = keys.find((k) => k.keys.includes(name));
  if (!key)
    return;
  key.run();
  event.preventDefault();
});

videos.forEach((video, i) => {
  video.addEventListener("ended", () => {
    video.dataset.ended = "1";
    if (i === current && autoAdvance && current + 1 < videos.length)
      show(current + 1);
    else
      update();
  });
  video.addEventListener("play", update);
  video.addEventListener("pause", update);
});
buttons.forEach((button, i) => button.addEventListener("click", () => { goTo(i); button.blur(); }));
document.getElementById("stage").addEventListener("click", togglePlay);
document.getElementById("playpause").addEventListener("click", (e) => { togglePlay(); e.currentTarget.blur(); });
document.getElementById("replay").addEventListener("click", (e) => { replay(); e.currentTarget.blur(); });
document.getElementById("auto").addEventListener("click", (e) => { toggleAuto(); e.currentTarget.blur(); });
document.getElementById("fullscreen").addEventListener("click", (e) => { toggleFullScreen(); e.currentTarget.blur(); });
document.getElementById("helpbutton").addEventListener("click", (e) => { toggleHelp(); e.currentTarget.blur(); });
help.addEventListener("click", () => toggleHelp(false));

// The strip goes after a while without the pointer moving, and comes back
// with it.
function awake() {
  body.classList.remove("idle");
  clearTimeout(idleTimer);
  idleTimer = setTimeout(() => body.classList.add("idle"), idleMs);
}
document.addEventListener("mousemove", awake);
awake();
toggleHelp(false);
setPresenting(false);
show(0);

// ?selftest: once every movie has its length, the page drives its own keys
// and writes what it found into #selftest, for a headless browser: one
// line per video, then one per step with the state after it.
if (/[?&]selftest\b/.test(location.search)) {
  const report = document.getElementById("selftest");
  const key = (name) => document.dispatchEvent(new KeyboardEvent("keydown", {key: name, bubbles: true}));
  const shown = (element) => getComputedStyle(element).visibility !== "hidden" && getComputedStyle(element).display !== "none";
  const lines = [];
  const step = (name) => {
    const video = videos[current];
    lines.push("step " + name + " current=" + current + " state=" + body.dataset.state + " sign=" +
      (sign.hidden ? "none" : sign.dataset.kind) + " strip=" + (shown(strip) ? 1 : 0) + " titlebar=" +
      (shown(document.getElementById("titlebar")) ? 1 : 0) + " help=" + (shown(help) ? 1 : 0) + " presenting=" +
      body.dataset.presenting + " auto=" + body.dataset.auto + " time=" + (video ? video.currentTime.toFixed(2) : "-"));
  };
  // Every poster whole inside the strip when it is the current one.
  const postersCut = () => {
    let cut = 0;
    buttons.forEach((button, i) => {
      goTo(i);
      const b = button.getBoundingClientRect(), s = strip.getBoundingClientRect();
      if (b.left < s.left || b.right > s.right)
        ++cut;
    });
    return cut;
  };
  const ended = () => videos[current].dispatchEvent(new Event("ended"));
  let done = false;
  const finish = () => {
    if (done)
      return;
    done = true;
    videos.forEach((v) => lines.push("video " + v.getAttribute("src") + " readyState=" + v.readyState +
      " duration=" + v.duration + " frames=" + v.dataset.frames));
    step("start");
    key("ArrowRight"); step("begin");
    key("ArrowRight"); step("right");
    key("PageDown"); step("pagedown");
    key("ArrowLeft"); step("left");
    key(" "); step("space");
    key("k"); step("k");
    ended(); step("ended");
    key("r"); step("replay");
    key("a"); ended(); step("advanced");
    key("a"); step("manual");
    key("End"); step("end");
    ended(); step("lastended");
    key("Home"); step("home");
    key("?"); step("help");
    lines.push("keys " + Array.from(document.querySelectorAll("#keys kbd")).map((k) => k.textContent).join(" "));
    key("Escape"); step("helpclosed");
    key("f"); step("fullscreen");
    key("f"); step("window");
    lines.push("cut " + postersCut());
    // The first movie played for real to its end, then the pointer rests.
    key("Home");
    report.textContent = lines.join("\n");
    // Looked at every 100 ms: the browser's clock for the page moves on
    // with the checks.
    const played = new Promise((resolve) => {
      let checks = 0;
      const poll = setInterval(() => {
        if (videos[0].dataset.ended === "1" || ++checks > 150) {
          clearInterval(poll);
          resolve();
        }
      }, 100);
    });
    played.then(() => {
      awake();
      step("played");
      setTimeout(() => {
        step("idle");
        document.dispatchEvent(new MouseEvent("mousemove", {bubbles: true}));
        step("moved");
        lines.push("fullscreen " + body.dataset.fullscreen);
        report.textContent = lines.join("\n");
        report.dataset.done = "1";
      }, idleMs + 500);
    });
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
)html";
  return html.str();
}

void writePresentationPage(const std::string& outputDir, const MovieFormat& format, const MovieCounts& counts)
{
  const fs::path dir = outputDir.empty() ? fs::path(".") : fs::path(outputDir);
  std::vector<PresentationEntry> entries = presentationEntries(outputDir, format, counts);
  // A movie that cannot be decoded is still listed, without a picture.
  for (PresentationEntry& e : entries)
    if (!writeFirstFramePng((dir / e.movie).string(), (dir / e.poster).string()))
      e.poster.clear();

  FileReplacement page((dir / presentationPageName).string());
  throwUnlessMade(page);
  const std::string html = presentationHtml(entries);
  if (!page.write(html.data(), html.size()))
    throw std::runtime_error("cannot write " + page.target() + ": " + page.error().message());
  commitOrThrow(page);
}
