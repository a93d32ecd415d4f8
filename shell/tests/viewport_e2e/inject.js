// Test build only: the real page in mock mode showing the demonstration bodies.
// Once they are drawn (and, with anti-aliasing at rest, a few samples
// accumulated) the self-test probe tells the waiting script what was drawn.
(function () {
  if (new URLSearchParams(location.search).get("mock") !== "1") {
    location.replace("/index.html?mock=1");
    return;
  }
  var asked = false;
  var timer = setInterval(function () {
    var hook = window.__kelda;
    if (!hook || !hook.loadFixture) return;
    if (!asked) {
      asked = true;
      hook.loadFixture("demo");
      return;
    }
    var canvas = document.querySelector("[data-testid=viewport] canvas");
    if (!canvas || canvas.dataset.meshLoaded !== "true" || Number(canvas.dataset.frames) < 1) return;
    var resting = canvas.dataset.graphics.split(" ").indexOf("aa") < 0 || Number(canvas.dataset.aa) >= 4;
    if (!resting) return;
    clearInterval(timer);
    var v = hook.viewport;
    var drawn = "viewport " + v.bodyIds().length + " bodies " + v.triangleCount() + " triangles";
    window.__TALVO_IPC__.invoke("selftest_probe", { from: drawn }, null);
  }, 100);
})();
