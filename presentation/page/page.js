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
// Playback speeds, slowest first; the speed stays from one movie to the next.
const rates = [0.25, 0.5, 0.75, 1, 1.5, 2];
let rate = 1;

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
  const shownRate = document.getElementById("rate");
  shownRate.hidden = rate === 1;
  shownRate.textContent = "Speed " + rate + "\u00D7";
  body.dataset.rate = String(rate);
  if (video)
    document.getElementById("now").textContent = (current + 1) + " / " + videos.length + "  \u00B7  " +
      video.dataset.caption + " \u2013 " + video.dataset.name +
      (video.dataset.description ? ":  " + video.dataset.description : "");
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
  video.defaultPlaybackRate = rate;
  video.playbackRate = rate;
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
  video.defaultPlaybackRate = rate;
  video.playbackRate = rate;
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

// One step slower (-1) or faster (+1) on the list of speeds; 0 for normal.
function changeRate(step) {
  const at = rates.indexOf(rate);
  rate = step === 0 ? 1 : rates[Math.min(rates.length - 1, Math.max(0, at + step))];
  const video = videos[current];
  if (video) {
    video.defaultPlaybackRate = rate;
    video.playbackRate = rate;
  }
  update();
}

// Full screen where the browser grants it; where it does not, the same
// view in the window: the movie alone, without the bars. data-fullscreen
// says which: off, asked (no answer yet), on (the browser's full screen)
// or window.
function setPresenting(on, how) {
  body.classList.toggle("presenting", on);
  body.dataset.presenting = on ? "1" : "0";
  body.dataset.fullscreen = on ? how : "off";
  if (current >= 0)
    reveal(buttons[current]);
}
function leaveFullScreen() {
  if (document.fullscreenElement)
    document.exitFullscreen().catch(() => {});
  setPresenting(false);
}
function toggleFullScreen() {
  if (document.fullscreenElement || body.classList.contains("presenting"))
    return leaveFullScreen();
  setPresenting(true, "asked");
  const root = document.documentElement;
  const refused = () => {
    if (body.dataset.fullscreen === "asked")
      body.dataset.fullscreen = "window";
  };
  if (!root.requestFullscreen)
    return refused();
  root.requestFullscreen().catch(refused);
}
// Also when the browser leaves full screen by itself (its own Esc).
document.addEventListener("fullscreenchange", () => {
  if (document.fullscreenElement)
    setPresenting(true, "on");
  else if (body.dataset.fullscreen === "on")
    setPresenting(false);
});

function toggleHelp(on) {
  help.hidden = on === undefined ? !help.hidden : !on;
  body.dataset.help = help.hidden ? "0" : "1";
}

function escape() {
  if (!help.hidden)
    toggleHelp(false);
  else if (document.fullscreenElement || body.classList.contains("presenting"))
    leaveFullScreen();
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
  {keys: ["["], shown: ["["], what: "slower (down to 0.25\u00D7)", run: () => changeRate(-1)},
  {keys: ["]"], shown: ["]"], what: "faster (up to 2\u00D7)", run: () => changeRate(1)},
  {keys: ["="], shown: ["="], what: "normal speed", run: () => changeRate(0)},
  {keys: ["f"], shown: ["F"], what: "full screen: the movie alone, without bars, strip or signs", run: toggleFullScreen},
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
