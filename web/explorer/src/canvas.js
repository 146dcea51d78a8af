// The canvas back end of the drawing, for large scenes.

import { rasterTarget } from './raster.js';

export const FONT_FAMILY = 'DejaVu Sans, Verdana, sans-serif';

const pixelTargets = new WeakMap();

export function canvasBackend(ctx, width, height, ratio) {
  let lastFill = null;
  const setFill = (c) => {
    if (c !== lastFill) {
      ctx.fillStyle = c;
      lastFill = c;
    }
  };
  let lastStroke = null, lastWidth = -1;
  const stroke = (color, width) => {
    if (color !== lastStroke) {
      ctx.strokeStyle = color;
      lastStroke = color;
    }
    if (width !== lastWidth) {
      ctx.lineWidth = width;
      lastWidth = width;
    }
    ctx.stroke();
  };
  const textured = (tex, x, y, w, h, alpha) => {
    ctx.save();
    ctx.globalCompositeOperation = 'multiply';
    ctx.globalAlpha = alpha;
    ctx.drawImage(tex, x, y, w, h);
    ctx.restore();
  };
  const reset = () => {
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.globalCompositeOperation = 'source-over';
    ctx.globalAlpha = 1;
    lastFill = lastStroke = lastFont = null;
    lastWidth = -1;
    ctx.lineJoin = 'miter';
  };
  let lastFont = null;
  return {
    ratio,
    begin(background) {
      reset();
      ctx.clearRect(0, 0, width, height);
      ctx.fillStyle = background;
      ctx.fillRect(0, 0, width, height);
    },
    // Pixels of the whole canvas to draw into (raster.js), shown by showPixels; the target
    // is kept from frame to frame.
    pixels() {
      const w = ctx.canvas.width, h = ctx.canvas.height;
      let t = pixelTargets.get(ctx);
      if (!t || t.width !== w || t.height !== h) {
        t = rasterTarget(w, h);
        t.image = new ImageData(t.data, w, h);
        pixelTargets.set(ctx, t);
      }
      return t;
    },
    showPixels(t) {
      ctx.putImageData(t.image, 0, 0);
      reset();
    },
    rect(x, y, w, h, fill, border, bw, tex, alpha) {
      if (fill) {
        setFill(fill);
        ctx.fillRect(x, y, w, h);
      }
      if (tex) textured(tex, x, y, w, h, alpha);
      if (border && bw > 0) {
        ctx.beginPath();
        ctx.rect(x, y, w, h);
        stroke(border, bw);
      }
    },
    // Rectangles [x, y, w, h] filled with one colour.
    rects(fill, list) {
      setFill(fill);
      for (const [x, y, w, h] of list) ctx.fillRect(x, y, w, h);
    },
    // Rectangle outlines in one colour and width, as one path.
    outlines(color, width, list) {
      ctx.beginPath();
      for (const [x, y, w, h] of list) ctx.rect(x, y, w, h);
      stroke(color, width);
    },
    ellipse(cx, cy, rx, ry, fill, border, bw, tex, alpha) {
      ctx.beginPath();
      ctx.ellipse(cx, cy, Math.max(rx, 0.5), Math.max(ry, 0.5), 0, 0, 2 * Math.PI);
      setFill(fill);
      ctx.fill();
      if (tex) {
        ctx.save();
        ctx.clip();
        textured(tex, cx - rx, cy - ry, 2 * rx, 2 * ry, alpha);
        ctx.restore();
        lastFill = lastStroke = null;
        lastWidth = -1;
      }
      if (border && bw > 0) stroke(border, bw);
    },
    polygon(pts, fill, border, bw) {
      if (pts.length < 6) return;
      ctx.beginPath();
      ctx.moveTo(pts[0], pts[1]);
      for (let j = 2; j < pts.length; j += 2) ctx.lineTo(pts[j], pts[j + 1]);
      ctx.closePath();
      setFill(fill);
      ctx.fill();
      if (border && bw > 0) stroke(border, bw);
    },
    polyline(pts, color, width) {
      ctx.beginPath();
      ctx.moveTo(pts[0], pts[1]);
      for (let j = 2; j < pts.length; j += 2) ctx.lineTo(pts[j], pts[j + 1]);
      ctx.lineCap = 'round';
      ctx.lineJoin = 'round';
      stroke(color, width);
      ctx.lineJoin = 'miter';
    },
    text(label) {
      setFill(label.color);
      if (label.px !== lastFont) {
        ctx.font = `${label.px}px ${FONT_FAMILY}`;
        lastFont = label.px;
      }
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      if (!label.glyphs) {
        ctx.fillText(label.text, label.x, label.y);
        return;
      }
      lastStroke = null;
      lastWidth = -1;
      for (const gl of label.glyphs) {
        ctx.save();
        ctx.translate(gl.x, gl.y);
        ctx.rotate(gl.angle);
        ctx.fillText(gl.ch, 0, 0);
        ctx.restore();
      }
    },
  };
}
