// The SVG back end of the drawing, for scenes of a few thousand elements: every element is
// made through the DOM, texts as text nodes, so no input text is ever read as markup.

import { FONT_FAMILY } from './canvas.js';

const SVG_NS = 'http://www.w3.org/2000/svg';

function element(name, attributes) {
  const e = document.createElementNS(SVG_NS, name);
  for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, String(v));
  return e;
}

function pathData(pts, closed) {
  let d = `M${pts[0].toFixed(2)} ${pts[1].toFixed(2)}`;
  for (let j = 2; j < pts.length; j += 2) d += `L${pts[j].toFixed(2)} ${pts[j + 1].toFixed(2)}`;
  return closed ? `${d}Z` : d;
}

function paint(e, fill, border, bw) {
  e.setAttribute('fill', fill || 'none');
  if (border && bw > 0) {
    e.setAttribute('stroke', border);
    e.setAttribute('stroke-width', String(bw));
  }
  return e;
}

// Draws into `svg` (an <svg> element).
export function svgBackend(svg, width, height) {
  let group = null;
  let clips = 0;
  const textured = (uri, x, y, w, h, alpha, clip) => {
    const img = element('image', { x, y, width: w, height: h, preserveAspectRatio: 'none', opacity: alpha, class: 'texture' });
    img.setAttribute('href', uri);
    if (clip) img.setAttribute('clip-path', `url(#${clip})`);
    group.appendChild(img);
  };
  return {
    begin(background) {
      svg.setAttribute('width', width);
      svg.setAttribute('height', height);
      svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
      group = element('g', {});
      group.appendChild(element('rect', { x: 0, y: 0, width, height, fill: background }));
      svg.replaceChildren(group);
      clips = 0;
    },
    rect(x, y, w, h, fill, border, bw, tex, alpha) {
      group.appendChild(paint(element('rect', { x, y, width: w, height: h }), fill, border, bw));
      if (tex) textured(tex.src, x, y, w, h, alpha);
    },
    ellipse(cx, cy, rx, ry, fill, border, bw, tex, alpha) {
      group.appendChild(paint(element('ellipse', { cx, cy, rx, ry }), fill, null, 0));
      if (tex) {
        const id = `clip${clips++}`;
        const clip = element('clipPath', { id });
        clip.appendChild(element('ellipse', { cx, cy, rx, ry }));
        group.appendChild(clip);
        textured(tex.src, cx - rx, cy - ry, 2 * rx, 2 * ry, alpha, id);
      }
      if (border && bw > 0) group.appendChild(paint(element('ellipse', { cx, cy, rx, ry }), null, border, bw));
    },
    polygon(pts, fill, border, bw) {
      if (pts.length < 6) return;
      group.appendChild(paint(element('path', { d: pathData(pts, true) }), fill, border, bw));
    },
    polyline(pts, color, width) {
      group.appendChild(element('path', {
        d: pathData(pts, false), fill: 'none', stroke: color, 'stroke-width': width,
        'stroke-linecap': 'round', 'stroke-linejoin': 'round',
      }));
    },
    text(label) {
      const fill = label.color;
      const glyphs = label.glyphs || [{ ch: label.text, x: label.x, y: label.y, angle: 0 }];
      for (const gl of glyphs) {
        const t = element('text', {
          x: 0, y: 0, fill, 'font-size': label.px, 'font-family': FONT_FAMILY,
          'text-anchor': 'middle', 'dominant-baseline': 'central',
          transform: `translate(${gl.x.toFixed(2)} ${gl.y.toFixed(2)}) rotate(${((gl.angle * 180) / Math.PI).toFixed(2)})`,
        });
        t.textContent = gl.ch;
        group.appendChild(t);
      }
    },
  };
}
