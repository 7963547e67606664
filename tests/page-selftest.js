// The presentation page's self-test, run by the browser tests in a copy of
// the page with this script after the page's own (whose names it uses):
// once every movie has its length, it drives the page's keys and writes
// what it found into <pre id="selftest">, for a headless browser: one line
// per video, then one per step with the state after it; data-done="1" once
// it is all there.
"use strict";
{
  const report = document.createElement("pre");
  report.id = "selftest";
  report.hidden = true;
  document.body.appendChild(report);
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
