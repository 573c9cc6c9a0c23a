// The live pages' LED drawing: frames of LED states from the sign's
// WebSocket (a binary message per picture; see LedFrame.h) drawn into a
// canvas exactly as the simulation window draws the sign: gray around,
// every LED a 4 × 4 block, black but for its lower-right 2 × 2 square in
// the LED's colour, sign row r from y 2 × ((2 × lines + 2) × r + 2).
"use strict";

// Colour codes 0-3 (dark, red, green, yellow) as canvas pixels (RGBA bytes
// in memory order, little-endian words).
const LED_COLOURS = [0xff000000, 0xff0000ff, 0xff00ff00, 0xff00ffff];
const LED_GRAY = 0xff808080;

// The frame's head: { sign, columns, lines, rows, color, leds (bytes) }.
function readLedFrame(buffer) {
  const head = new DataView(buffer);
  if (buffer.byteLength < 8 || head.getUint8(0) !== 0x4c) return null;
  return {
    sign: head.getUint16(1, true),
    columns: head.getUint16(3, true),
    lines: head.getUint8(5),
    rows: head.getUint8(6),
    color: head.getUint8(7) === 1,
    leds: new Uint8Array(buffer, 8),
  };
}

// Draws frame into canvas, sizing the canvas to the sign.
function drawLedFrame(canvas, frame) {
  const {columns, lines, rows, leds} = frame;
  const width = 4 * columns + 6, height = rows * (2 * lines + 2) * 2 + 5;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  const context = canvas.getContext("2d");
  const image = context.createImageData(width, height);
  const pixels = new Uint32Array(image.data.buffer);
  pixels.fill(LED_GRAY);
  let n = 0;
  for (let r = 0; r < rows; ++r) {
    const rowTop = 2 * ((2 * lines + 2) * r + 2);
    for (let line = 0; line < lines; ++line) {
      const top = (rowTop + 4 * line) * width + 3;
      for (let c = 0; c < columns; ++c, ++n) {
        const lit = LED_COLOURS[(leds[n >> 2] >> (2 * (n & 3))) & 3];
        let p = top + 4 * c;
        for (let dy = 0; dy < 4; ++dy, p += width) {
          pixels[p] = pixels[p + 1] = LED_COLOURS[0];
          pixels[p + 2] = pixels[p + 3] = dy >= 2 ? lit : LED_COLOURS[0];
        }
      }
    }
  }
  context.putImageData(image, 0, 0);
}

// Follows the WebSocket at path (relative to the page): onFrame(frame) for
// every picture, onStatus(sign, line) for every last log line; opened again
// a second after it closes. onClose(), when given, hears of every close.
function followLeds(path, onFrame, onStatus, onClose) {
  const url = new URL(path, location.href);
  url.protocol = location.protocol === "https:" ? "wss:" : "ws:";
  const socket = new WebSocket(url);
  socket.binaryType = "arraybuffer";
  socket.onmessage = event => {
    if (typeof event.data === "string") {
      const message = JSON.parse(event.data);
      onStatus(message.sign, message.status);
      return;
    }
    const frame = readLedFrame(event.data);
    if (frame) onFrame(frame);
  };
  socket.onclose = () => {
    if (onClose) onClose();
    setTimeout(() => followLeds(path, onFrame, onStatus, onClose), 1000);
  };
  return socket;
}
