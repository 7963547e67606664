// The presentation page's self-test, run by the browser tests in a copy of
// the page with this script after the page's own (whose names it uses):
// once every movie has its length, it drives the page's keys and writes
// what it found into <pre id="selftest">, for a headless browser: one line
// per video, then one per step with the state after it (what is seen: a
// sign, bar or strip counts when its computed style shows it), the boxes of
// the movie's picture and of the strip at some steps; data-done="1" once it
// is all there.
"use strict";
{
  const report = document.createElement("pre");
  report.id = "selftest";
  report.hidden = true;
  document.body.appendChild(report);
  const key = (name) => document.dispatchEvent(new KeyboardEvent("keydown", {key: name, bubbles: true}));
  // Seen: laid out (no display: none on it or around it) and not hidden.
  const shown = (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== "hidden";
  const lines = [];
  const step = (name) => {
    const video = videos[current];
    lines.push("step " + name + " current=" + current + " state=" + body.dataset.state + " sign=" +
      (shown(sign) ? sign.dataset.kind : "none") + " strip=" + (shown(strip) ? 1 : 0) + " titlebar=" +
      (shown(document.getElementById("titlebar")) ? 1 : 0) + " help=" + (shown(help) ? 1 : 0) + " presenting=" +
      body.dataset.presenting + " auto=" + body.dataset.auto + " time=" + (video ? video.currentTime.toFixed(2) : "-") +
      " rate=" + (video ? video.playbackRate : "-") + " rateshown=" + (shown(document.getElementById("rate")) ? 1 : 0) +
      " fullscreen=" + body.dataset.fullscreen);
  };
  // Where the picture is drawn: the video's box with the movie scaled into
  // it whole (object-fit: contain, centred); and the strip's box. As left,
  // top, right, bottom in CSS pixels.
  const box = (l, t, r, b) => [l, t, r, b].map((x) => x.toFixed(1)).join(",");
  const layout = (name) => {
    const video = videos[current], v = video.getBoundingClientRect(), s = strip.getBoundingClientRect();
    const scale = Math.min(v.width / video.videoWidth, v.height / video.videoHeight);
    const w = video.videoWidth * scale, h = video.videoHeight * scale;
    const l = v.left + (v.width - w) / 2, t = v.top + (v.height - h) / 2;
    lines.push("layout " + name + " window=" + innerWidth + "x" + innerHeight + " fit=" + getComputedStyle(video).objectFit +
      " picture=" + (video.videoWidth ? box(l, t, l + w, t + h) : "none") + " strip=" + box(s.left, s.top, s.right, s.bottom));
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
    layout("start");
    key("ArrowRight"); step("begin");
    key("ArrowRight"); step("right");
    key("PageDown"); step("pagedown");
    key("ArrowLeft"); step("left");
    key(" "); step("space");
    key("k"); step("k");
    ended(); step("ended");
    layout("ended");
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
    // At its end in full screen the movie holds its last picture without a
    // sign; Esc leaves, and the sign is there.
    key("f"); ended(); step("fullended");
    key("Escape"); step("escaped");
    // The speeds, from 1: two faster, past the fastest, back to normal,
    // slower down past the slowest; the speed stays on the next movie, and
    // is not shown in full screen.
    key("]"); step("faster");
    key("]"); key("]"); step("fastest");
    key("="); step("normal");
    key("["); step("slower");
    for (let i = 0; i < 5; ++i)
      key("[");
    step("slowest");
    key("ArrowRight"); step("nextslow");
    key("f"); step("fullslow");
    key("Escape"); key("="); step("normalagain");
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
      layout("played");
      setTimeout(() => {
        step("idle");
        document.dispatchEvent(new MouseEvent("mousemove", {bubbles: true}));
        step("moved");
        // What the browser answered to full screen, once it has.
        key("f");
        setTimeout(() => {
          lines.push("fullscreen " + body.dataset.fullscreen);
          key("Escape");
          report.textContent = lines.join("\n");
          report.dataset.done = "1";
        }, 300);
      }, idleMs + 500);
    });
  };
  // Once every movie has its length and every poster its size (the
  // strip's height follows the posters').
  const images = Array.from(document.querySelectorAll("#strip img"));
  const check = () => {
    if (videos.every((v) => v.readyState >= 1 || v.error) && images.every((i) => i.complete))
      finish();
  };
  videos.concat(images).forEach((v) => {
    v.addEventListener(v.tagName === "VIDEO" ? "loadedmetadata" : "load", check);
    v.addEventListener("error", check);
  });
  check();
  setTimeout(finish, 6000);
}
