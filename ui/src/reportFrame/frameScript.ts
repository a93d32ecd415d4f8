// The script every report frame runs before the report's own content: it
// turns clicks on links, tab shortcuts and scrolling into messages for the
// page, draws the charts and, in print mode, prints. It reads TALVO_START,
// TALVO_MODE and TALVO_BUILD, which the document builder defines first, and
// TALVO_CHART.
//
// The page trusts none of these messages: a report's own scripts can post the
// same ones, so the page checks every one of them (see the reports' links).
// WebRTC could send packets past the frame's policy, so its constructors are
// removed before the report's own scripts run, from this window and from every
// frame the report makes inside it.
//
// The first message of every document is "start" with the build it belongs
// to, posted before the report's own scripts run: the page counts documents of
// its current build by it and stops a report that reloads itself again and
// again.

/** Scroll messages are posted at most this often. */
export const SCROLL_MESSAGE_MS = 120;
/** The print dialog opens this long after the frame has loaded. */
export const PRINT_DELAY_MS = 60;

export const FRAME_SCRIPT = String.raw`(function () {
  var START = TALVO_START, MODE = TALVO_MODE, BUILD = TALVO_BUILD;

  function withoutWebRtc(win) {
    try {
      Object.getOwnPropertyNames(win).forEach(function (name) {
        if (!/^(webkit)?RTC/.test(name)) return;
        try { delete win[name]; } catch (e) {}
        try { if (name in win) Object.defineProperty(win, name, { value: undefined }); } catch (e) {}
      });
    } catch (e) {}
  }
  withoutWebRtc(window);
  // A frame's first document loads as soon as the frame is inserted, before
  // the inserting script goes on; frames in the report's markup are caught
  // before its next script runs.
  function framesIn(node) {
    if (!node || node.nodeType !== 1) return;
    if (node.contentWindow) withoutWebRtc(node.contentWindow);
    if (node.querySelectorAll) Array.prototype.forEach.call(node.querySelectorAll("iframe, frame, object, embed"), framesIn);
  }
  document.addEventListener("load", function (event) { framesIn(event.target); }, true);
  new MutationObserver(function (changes) {
    changes.forEach(function (change) { Array.prototype.forEach.call(change.addedNodes, framesIn); });
  }).observe(document, { childList: true, subtree: true });

  function post(message) {
    if (MODE === "file") return;
    message.talvo = 1;
    parent.postMessage(message, "*");
  }

  post({ type: "start", build: BUILD });

  function anchorOf(event) {
    var target = event.target;
    if (target && target.nodeType !== 1) target = target.parentElement;
    return target && target.closest ? target.closest("a[href]") : null;
  }

  window.addEventListener("click", function (event) {
    var anchor = anchorOf(event);
    if (!anchor) return;
    var href = anchor.getAttribute("href") || "";
    event.preventDefault();
    if (href.charAt(0) === "#") {
      var id = href.slice(1);
      try { id = decodeURIComponent(id); } catch (e) {}
      var target = document.getElementById(id);
      if (target) target.scrollIntoView();
      return;
    }
    if (MODE === "file") {
      if (/^https?:/i.test(href)) window.open(anchor.href, "_blank", "noopener,noreferrer");
      return;
    }
    post({ type: "link", href: href });
  }, true);

  window.addEventListener("auxclick", function (event) {
    if (event.button === 1 && anchorOf(event)) event.preventDefault();
  }, true);
  window.addEventListener("submit", function (event) { event.preventDefault(); }, true);

  window.addEventListener("keydown", function (event) {
    if (!(event.ctrlKey || event.metaKey)) return;
    if (event.key === "Tab" && !event.altKey) {
      event.preventDefault();
      post({ type: "key", key: "tab", shift: event.shiftKey });
    } else if ((event.key === "w" || event.key === "W") && !event.shiftKey) {
      event.preventDefault();
      post({ type: "key", key: "w", shift: false });
    }
  }, true);

  var lastScroll = 0, scrollTimer = null;
  window.addEventListener("scroll", function () {
    if (scrollTimer !== null) return;
    scrollTimer = setTimeout(function () {
      scrollTimer = null;
      lastScroll = Date.now();
      post({ type: "scroll", x: window.scrollX, y: window.scrollY });
    }, Math.max(0, ${SCROLL_MESSAGE_MS} - (Date.now() - lastScroll)));
  }, { passive: true });

  window.talvo = {
    chart: function (element, spec) { TALVO_CHART.draw(element, spec); },
    select: function (names) {
      var list = Array.isArray(names) ? names : [names];
      post({ type: "link", href: "kelda://select/" + list.map(function (n) { return encodeURIComponent(String(n)); }).join(";") });
    },
    open: function (href) { post({ type: "link", href: String(href) }); },
  };

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", TALVO_CHART.drawAll);
  else TALVO_CHART.drawAll();

  window.addEventListener("load", function () {
    if (START.x !== 0 || START.y !== 0) window.scrollTo(START.x, START.y);
    if (MODE === "print") {
      setTimeout(function () {
        window.print();
        post({ type: "printed" });
      }, ${PRINT_DELAY_MS});
    }
  });
})();
`;
