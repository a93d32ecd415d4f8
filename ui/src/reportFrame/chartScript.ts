// Charts inside a report frame. The frame runs no module of the page, so the
// drawing code travels as the text of a script; tests run that same text.
// It defines one global, TALVO_CHART, with `draw` (element, spec) and the
// `niceTicks` and `label` rules the axes use.

export const CHART_ERRORS = {
  badJson: "chart: bad data-chart JSON",
  noSeries: "chart: no series",
  prefix: "chart: ",
} as const;

export const CHART_SCRIPT = String.raw`var TALVO_CHART = (function () {
  var NS = "http://www.w3.org/2000/svg";
  var W = 640, H = 300, LEFT = 56, RIGHT = 12, TOP = 12, BOTTOM = 40;

  function round(v) { return Number(v.toPrecision(12)); }

  // Ticks at a step of 1, 2, 5 or 10 times a power of ten, from the first
  // multiple at or above the low end up to the high end.
  function niceTicks(lo, hi, n) {
    if (!(hi > lo)) { var v = isFinite(lo) ? lo : 0; lo = v - 1; hi = v + 1; }
    var range = hi - lo;
    var step = Math.pow(10, Math.floor(Math.log10(range / n)));
    var r = range / n / step;
    step *= r >= 7.5 ? 10 : r >= 3.5 ? 5 : r >= 1.5 ? 2 : 1;
    var first = Math.ceil(round(lo / step)) * step;
    var ticks = [];
    for (var i = 0; i < 1000; i++) {
      var t = round(first + i * step);
      if (t > hi + step * 1e-9) break;
      ticks.push(t);
    }
    return { lo: lo, hi: hi, step: step, ticks: ticks };
  }

  function label(v) {
    var a = Math.abs(v);
    if (a >= 100000 || (a < 0.001 && v !== 0)) return v.toExponential(1);
    return String(Number(v.toPrecision(4)));
  }

  function el(tag, attrs, parent) {
    var node = document.createElementNS(NS, tag);
    for (var k in attrs) node.setAttribute(k, String(attrs[k]));
    if (parent) parent.appendChild(node);
    return node;
  }

  function text(parent, x, y, content, anchor, cls) {
    var node = el("text", { x: x, y: y, "text-anchor": anchor || "middle" }, parent);
    if (cls) node.setAttribute("class", cls);
    node.textContent = content;
    return node;
  }

  function fail(element, message) {
    element.textContent = message;
    element.classList.add("chart-error");
  }

  function numbers(list) {
    return Array.isArray(list) ? list.map(function (v) { return typeof v === "number" ? v : Number(v); }) : [];
  }

  function colourOf(s, i) {
    return typeof s.color === "string" && s.color ? s.color : "var(--c" + ((i % 6) + 1) + ")";
  }

  function render(element, spec) {
    if (!spec || typeof spec !== "object") throw new Error("the chart is not an object");
    var series = Array.isArray(spec.series) ? spec.series.filter(function (s) { return s && typeof s === "object"; }) : [];
    if (series.length === 0) { fail(element, "chart: no series"); return; }
    var type = spec.type === "bar" || spec.type === "scatter" ? spec.type : "line";
    var count = 0;
    var ys = [];
    series.forEach(function (s) {
      var y = numbers(s.y);
      count = Math.max(count, y.length);
      y.forEach(function (v) { if (isFinite(v)) ys.push(v); });
    });
    var ylo = ys.length ? Math.min.apply(null, ys) : 0;
    var yhi = ys.length ? Math.max.apply(null, ys) : 0;
    if (type === "bar") { ylo = Math.min(ylo, 0); yhi = Math.max(yhi, 0); }
    if (typeof spec.ymin === "number" && isFinite(spec.ymin)) ylo = spec.ymin;
    if (typeof spec.ymax === "number" && isFinite(spec.ymax)) yhi = spec.ymax;
    var Y = niceTicks(ylo, yhi, 5);
    var plotW = W - LEFT - RIGHT, plotH = H - TOP - BOTTOM;
    function sy(v) { return TOP + ((Y.hi - v) / (Y.hi - Y.lo)) * plotH; }

    element.textContent = "";
    element.classList.remove("chart-error");
    var svg = el("svg", { width: W, height: H, viewBox: "0 0 " + W + " " + H, role: "img" });
    if (typeof spec.title === "string" && spec.title) {
      svg.setAttribute("aria-label", spec.title);
      el("title", {}, svg).textContent = spec.title;
    }
    Y.ticks.forEach(function (t) {
      var y = sy(t);
      el("line", { x1: LEFT, x2: W - RIGHT, y1: y, y2: y, class: "grid", "stroke-dasharray": "3 3" }, svg);
      text(svg, LEFT - 6, y + 4, label(t), "end");
    });
    el("line", { x1: LEFT, x2: W - RIGHT, y1: TOP + plotH, y2: TOP + plotH, class: "axis" }, svg);

    if (type === "bar") {
      var cats = Array.isArray(spec.x) ? spec.x : [];
      if (cats.length === 0) for (var c = 1; c <= count; c++) cats.push(c);
      var band = plotW / Math.max(cats.length, 1);
      var width = Math.max(1, (band * 0.8) / series.length);
      var base = sy(Math.min(Math.max(0, Y.lo), Y.hi));
      cats.forEach(function (cat, i) {
        text(svg, LEFT + (i + 0.5) * band, TOP + plotH + 16, String(cat));
      });
      series.forEach(function (s, j) {
        var colour = colourOf(s, j);
        numbers(s.y).forEach(function (v, i) {
          if (!isFinite(v) || i >= cats.length) return;
          var y = sy(v);
          var bar = el("rect", {
            x: LEFT + i * band + band * 0.1 + j * width,
            y: Math.min(y, base),
            width: width,
            height: Math.abs(y - base),
            rx: 2,
          }, svg);
          bar.style.setProperty("fill", colour);
        });
      });
    } else {
      var xs = [];
      var points = series.map(function (s) {
        var y = numbers(s.y);
        var x = numbers(Array.isArray(s.x) ? s.x : spec.x);
        var list = [];
        y.forEach(function (v, i) {
          var xv = i < x.length ? x[i] : i + 1;
          if (isFinite(v) && isFinite(xv)) { list.push([xv, v]); xs.push(xv); }
        });
        return list;
      });
      var X = niceTicks(xs.length ? Math.min.apply(null, xs) : 0, xs.length ? Math.max.apply(null, xs) : 0, 6);
      var sx = function (v) { return LEFT + ((v - X.lo) / (X.hi - X.lo)) * plotW; };
      X.ticks.forEach(function (t) { text(svg, sx(t), TOP + plotH + 16, label(t)); });
      series.forEach(function (s, j) {
        var colour = colourOf(s, j);
        var list = points[j];
        if (type === "line" && list.length > 0) {
          var line = el("polyline", {
            points: list.map(function (p) { return sx(p[0]) + "," + sy(p[1]); }).join(" "),
            fill: "none",
            "stroke-width": 2,
            "stroke-linejoin": "round",
            "stroke-linecap": "round",
          }, svg);
          line.style.setProperty("stroke", colour);
        }
        if (type === "scatter" || list.length < 40) {
          list.forEach(function (p) {
            var dot = el("circle", { cx: sx(p[0]), cy: sy(p[1]), r: type === "scatter" ? 3.5 : 2.5 }, svg);
            dot.style.setProperty("fill", colour);
          });
        }
      });
    }
    if (typeof spec.xlabel === "string" && spec.xlabel) text(svg, LEFT + plotW / 2, H - 6, spec.xlabel, "middle", "axis-label");
    if (typeof spec.ylabel === "string" && spec.ylabel) {
      var yl = text(svg, 0, 0, spec.ylabel, "middle", "axis-label");
      yl.setAttribute("transform", "translate(14," + (TOP + plotH / 2) + ") rotate(-90)");
    }
    element.appendChild(svg);

    if (series.length > 1 || (typeof series[0].name === "string" && series[0].name)) {
      var legend = document.createElement("div");
      legend.className = "legend";
      series.forEach(function (s, j) {
        var item = document.createElement("span");
        var swatch = document.createElement("i");
        swatch.style.setProperty("background", colourOf(s, j));
        item.appendChild(swatch);
        item.appendChild(document.createTextNode(typeof s.name === "string" && s.name ? s.name : "series " + (j + 1)));
        legend.appendChild(item);
      });
      element.appendChild(legend);
    }
  }

  function draw(element, spec) {
    try {
      render(element, spec);
    } catch (e) {
      fail(element, "chart: " + ((e && e.message) || String(e)));
    }
  }

  function drawAll() {
    var nodes = document.querySelectorAll(".chart[data-chart]");
    for (var i = 0; i < nodes.length; i++) {
      var spec;
      try {
        spec = JSON.parse(nodes[i].getAttribute("data-chart"));
      } catch (e) {
        fail(nodes[i], "chart: bad data-chart JSON");
        continue;
      }
      draw(nodes[i], spec);
    }
  }

  return { draw: draw, drawAll: drawAll, niceTicks: niceTicks, label: label };
})();
`;
