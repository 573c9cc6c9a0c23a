// The sign studio: the page's controls, its URL fragment and the sign it
// draws, on the engine module (studio-engine.js). Time runs from the page's
// animation clock; with "at" in the fragment it stands still there.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const kSenderLimit = 252;  // bytes of text the sender's packet carries
  const kTickMs = 100;
  const kMostText = 4096;    // characters of a text the page takes
  const kMostAt = 3600 * 1000;

  let engine = null;
  let api = null;
  let state = null;      // what the fragment holds
  let bytes = [];        // the packet of the text
  let startReal = 0;     // the page's time at the sign's 0
  let shownTick = -1;    // the tick the picture shows
  let frameRequest = 0;

  // The state from a fragment: every field optional, each checked.
  function ParseFragment(hash) {
    const fields = {};
    for (const part of hash.replace(/^#/, '').split('&')) {
      const eq = part.indexOf('=');
      if (eq <= 0) continue;
      try {
        fields[part.slice(0, eq)] = decodeURIComponent(part.slice(eq + 1));
      } catch (e) { /* a broken escape: the field is left out */ }
    }
    return fields;
  }

  function NumberIn(text, list, fallback) {
    const n = Number(text);
    return list.includes(n) ? n : fallback;
  }

  function Clamp(text, low, high, fallback) {
    if (text === undefined || !/^\d+$/.test(text)) return fallback;
    return Math.min(high, Math.max(low, Number(text)));
  }

  function Sizes(which) {
    return engine.UTF8ToString(api.sizes(which)).split(' ').map(Number);
  }

  function StateFrom(fields) {
    const columns = Sizes(0), lines = Sizes(1), rows = Sizes(2);
    const s = {
      columns: NumberIn(fields.columns, columns, 192),
      lines: NumberIn(fields.lines, lines, 16),
      rows: NumberIn(fields.rows, rows, 2),
      color: fields.color === undefined ? true : fields.color === '1',
      flashon: Clamp(fields.flashon, 0, 255, 10),
      flashoff: Clamp(fields.flashoff, 0, 255, 5),
      clock: /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$/.test(fields.clock || '') ? fields.clock : null,
      text: fields.text === undefined
          ? '$C2Lumidot $C3$F1LED$F0 $C1signs$CR$C3$MThe moving text: forty columns a second...'
          : fields.text.slice(0, kMostText),
      at: fields.at !== undefined && /^\d+$/.test(fields.at)
          ? Math.min(Number(fields.at), kMostAt) : null,
      phase: fields.phase === 'a' || fields.phase === 'b' ? fields.phase : null,
      // Not shared: ticks to time after a frozen picture (bench/studio.sh).
      bench: Clamp(fields.bench, 1, 100000, 0),
    };
    return s;
  }

  function Fragment(s) {
    let f = `#columns=${s.columns}&lines=${s.lines}&rows=${s.rows}&color=${s.color ? 1 : 0}` +
        `&flashon=${s.flashon}&flashoff=${s.flashoff}`;
    if (s.clock) f += `&clock=${s.clock}`;
    f += `&text=${encodeURIComponent(s.text)}`;
    if (s.at !== null) f += `&at=${s.at}`;
    if (s.phase) f += `&phase=${s.phase}`;
    return f;
  }

  function Pad(n, width) { return String(n).padStart(width, '0'); }
  function LocalNow() {
    const d = new Date();
    return `${Pad(d.getFullYear(), 4)}-${Pad(d.getMonth() + 1, 2)}-${Pad(d.getDate(), 2)}T` +
        `${Pad(d.getHours(), 2)}:${Pad(d.getMinutes(), 2)}:${Pad(d.getSeconds(), 2)}`;
  }

  // --- Controls ---------------------------------------------------------
  function FillSelect(select, values) {
    select.replaceChildren(...values.map((v) => new Option(String(v), String(v))));
  }

  function ShowState(s) {
    $('columns').value = String(s.columns);
    $('lines').value = String(s.lines);
    $('rows').value = String(s.rows);
    $('color').checked = s.color;
    $('flashon').value = String(s.flashon);
    $('flashoff').value = String(s.flashoff);
    $('clockFixed').checked = s.clock !== null;
    $('clock').value = (s.clock || LocalNow()).replace('T', ' ');
    $('clock').disabled = s.clock === null;
    if ($('text').value !== s.text) $('text').value = s.text;
  }

  function StateOfControls() {
    const clockText = $('clock').value.trim().replace(' ', 'T');
    return StateFrom({
      columns: $('columns').value,
      lines: $('lines').value,
      rows: $('rows').value,
      color: $('color').checked ? '1' : '0',
      flashon: $('flashon').value,
      flashoff: $('flashoff').value,
      clock: $('clockFixed').checked ? clockText : undefined,
      text: $('text').value,
      // Editing lets time run again.
    });
  }

  // The codes the toolbar inserts: [label, [[item, code], …]].
  const kCodes = [
    ['Colour', [['dark', '$C0'], ['red', '$C1'], ['green', '$C2'], ['yellow', '$C3']]],
    ['Paper', [['dark', '$P0'], ['red', '$P1'], ['green', '$P2'], ['yellow', '$P3']]],
    ['Flash', [['on', '$F1'], ['off', '$F0']]],
    ['Font', [['0 regular', '$U0'], ['1 bold', '$U1'], ['2 narrow', '$U2'], ['3 half', '$U3']]],
    ['Bar', [['4 columns', '$J004'], ['10 columns', '$J010'], ['20 columns', '$J020']]],
    ['Time', [['hh:mm:ss', '$H0'], ['hours', '$H1'], ['minutes', '$H2'], ['seconds', '$H3']]],
    ['Date', [['dd.mm.yyyy', '$N0'], ['day', '$N1'], ['month', '$N2'], ['year', '$N3']]],
    ['Variable', Array.from({length: 10}, (_, n) => [`character of ${n}`, `$I${n}`])],
  ];
  const kButtons = [['Line break', '$CR'], ['Moving text', '$M']];

  function Insert(code) {
    const box = $('text');
    const from = box.selectionStart, to = box.selectionEnd;
    box.setRangeText(code, from, to, 'end');
    box.focus();
    Changed();
  }

  function BuildToolbar() {
    const bar = $('codes');
    for (const [label, items] of kCodes) {
      const select = document.createElement('select');
      select.setAttribute('aria-label', label);
      select.append(new Option(label, ''));
      for (const [name, code] of items) select.append(new Option(`${name}  ${code}`, code));
      select.addEventListener('change', () => {
        if (select.value) Insert(select.value);
        select.value = '';
      });
      bar.append(select);
    }
    for (const [label, code] of kButtons) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = `${label} ${code}`;
      button.addEventListener('click', () => Insert(code));
      bar.append(button);
    }
  }

  // --- The packet -------------------------------------------------------
  function Hex(list) {
    return list.map((b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');
  }

  function CString(list) {
    let s = '"', afterHex = false;
    for (const b of list) {
      const ch = String.fromCharCode(b);
      if (b >= 0x20 && b < 0x7f && ch !== '"' && ch !== '\\' && ch !== '?') {
        // A hex digit after \xHH would belong to the escape.
        if (afterHex && /[0-9A-Fa-f]/.test(ch)) s += '""';
        s += ch;
        afterHex = false;
      } else {
        s += '\\x' + b.toString(16).toUpperCase().padStart(2, '0');
        afterHex = true;
      }
    }
    return s + '"';
  }

  function ShellQuote(text) { return "'" + text.replace(/'/g, "'\\''") + "'"; }

  function CopyText(kind) {
    switch (kind) {
      case 'hex': return Hex(bytes);
      case 'c': return CString(bytes);
      case 'signsend': return `signsend --host 127.0.0.1 --port 10001 ${ShellQuote(state.text)}`;
      default: return location.href;
    }
  }

  function ShowPacket() {
    const payload = Math.max(bytes.length - 3, 0);
    $('hex').textContent = Hex(bytes);
    $('length').textContent = `${bytes.length} bytes; text ${payload} of the sender's ${kSenderLimit}`;
    $('length').className = payload > kSenderLimit ? 'over' : '';
  }

  function ShowWarnings() {
    const list = $('warnings');
    const codes = [];
    list.replaceChildren();
    let explained = null;
    try {
      explained = JSON.parse(engine.UTF8ToString(
          api.explain(state.columns, state.lines, state.rows, state.color ? 1 : 0)));
    } catch (e) {
      explained = null;
    }
    if (!explained) {
      const li = document.createElement('li');
      li.textContent = 'The packet could not be explained.';
      list.append(li);
      return ['unexplained'];
    }
    for (const w of explained.warnings || []) {
      const li = document.createElement('li');
      li.textContent = `${w.code}: ${w.message}`;
      list.append(li);
      codes.push(w.code);
    }
    if (codes.length === 0) {
      const li = document.createElement('li');
      li.className = 'none';
      li.textContent = 'No mistakes: the sign shows the text as written.';
      list.append(li);
    }
    return codes;
  }

  // --- The picture ------------------------------------------------------
  function Draw() {
    const phase = state.phase === 'a' ? 1 : state.phase === 'b' ? 0 : -1;
    const pointer = api.picture(phase);
    if (!pointer) return false;
    const width = api.width(), height = api.height();
    const sign = $('sign');
    if (sign.width !== width || sign.height !== height) {
      sign.width = width;
      sign.height = height;
    }
    const pixels = new Uint8ClampedArray(engine.HEAPU8.buffer, pointer, width * height * 4);
    sign.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
    const zoom = Number($('zoom').value) || 1;
    const view = $('view');
    view.width = width * zoom;
    view.height = height * zoom;
    const context = view.getContext('2d');
    context.imageSmoothingEnabled = false;
    context.drawImage(sign, 0, 0, width * zoom, height * zoom);
    // When the first picture came, in milliseconds since the page was asked
    // for (bench/studio.sh).
    if (!document.body.dataset.firstPictureMs)
      document.body.dataset.firstPictureMs = performance.now().toFixed(1);
    return true;
  }

  function Frame(now) {
    frameRequest = 0;
    const t = Math.max(now - startReal, 1);
    api.run(t);
    const tick = api.ticks();
    if (tick !== shownTick) {
      shownTick = tick;
      Draw();
    }
    frameRequest = requestAnimationFrame(Frame);
  }

  // Times ticks more ticks of the sign (the engine's work and the column
  // steps between them, no drawing): milliseconds a tick into data-tick-ms.
  function Bench(at, ticks) {
    const begin = performance.now();
    api.run(Math.max(at, 1) + ticks * kTickMs);
    document.body.dataset.tickMs = ((performance.now() - begin) / ticks).toFixed(4);
  }

  // The sign anew from the state: packet, mistakes, engine, picture.
  function Start() {
    if (frameRequest) cancelAnimationFrame(frameRequest);
    frameRequest = 0;
    delete document.body.dataset.ready;
    $('link').href = location.href.split('#')[0] + Fragment(state);
    if (api.packet(state.text) !== 0) {
      bytes = [];
      ShowPacket();
      $('warnings').replaceChildren();
      $('status').textContent = 'Not a packet: ' + engine.UTF8ToString(api.packetError());
      return;
    }
    const pointer = api.packetBytes();
    bytes = Array.from(engine.HEAPU8.subarray(pointer, pointer + api.packetLength()));
    ShowPacket();
    const codes = ShowWarnings();
    const clock = (state.clock || LocalNow()).replace('T', ' ');
    if (api.start(state.columns, state.lines, state.rows, state.color ? 1 : 0, state.flashon,
                  state.flashoff, clock) !== 0) {
      $('status').textContent = 'The sign cannot start with these choices.';
      return;
    }
    shownTick = -1;
    if (state.at !== null) {
      api.run(Math.max(state.at, 1));
      Draw();
      $('status').textContent = `Stopped at ${state.at} ms` +
          (state.phase ? `, flash phase ${state.phase}` : '') + '.';
      document.body.dataset.warnings = codes.join(' ');
      document.body.dataset.picture = $('sign').toDataURL('image/png');
      if (state.bench) Bench(state.at, state.bench);
      document.body.dataset.ready = '1';
      return;
    }
    $('status').textContent = state.clock ? 'Running, the clock from the time given.'
                                          : 'Running, the clock from the time now.';
    startReal = performance.now();
    frameRequest = requestAnimationFrame(Frame);
  }

  function Changed() {
    state = StateOfControls();
    $('clock').disabled = !$('clockFixed').checked;
    history.replaceState(null, '', Fragment(state));
    Start();
  }

  function FromLocation() {
    state = StateFrom(ParseFragment(location.hash));
    ShowState(state);
    Start();
  }

  function Bind() {
    for (const id of ['columns', 'lines', 'rows', 'color', 'flashon', 'flashoff', 'clockFixed',
                      'clock', 'text'])
      $(id).addEventListener(id === 'text' || id === 'clock' ? 'input' : 'change', Changed);
    $('zoom').addEventListener('change', Draw);
    for (const button of document.querySelectorAll('[data-copy]')) {
      button.addEventListener('click', async () => {
        const text = CopyText(button.dataset.copy);
        try {
          await navigator.clipboard.writeText(text);
          $('copied').textContent = 'Copied.';
        } catch (e) {
          window.prompt('Copy:', text);
        }
      });
    }
    window.addEventListener('hashchange', () => {
      if (location.hash !== Fragment(state)) FromLocation();
    });
  }

  function Init(module) {
    engine = module;
    const c = (name, result, args) => module.cwrap(name, result, args);
    api = {
      sizes: c('studio_sizes', 'number', ['number']),
      packet: c('studio_packet', 'number', ['string']),
      packetError: c('studio_packet_error', 'number', []),
      packetBytes: c('studio_packet_bytes', 'number', []),
      packetLength: c('studio_packet_length', 'number', []),
      start: c('studio_start', 'number',
               ['number', 'number', 'number', 'number', 'number', 'number', 'string']),
      run: c('studio_run_until', null, ['number']),
      ticks: c('studio_ticks', 'number', []),
      picture: c('studio_picture', 'number', ['number']),
      width: c('studio_picture_width', 'number', []),
      height: c('studio_picture_height', 'number', []),
      explain: c('studio_explain', 'number', ['number', 'number', 'number', 'number']),
    };
    FillSelect($('columns'), Sizes(0));
    FillSelect($('lines'), Sizes(1));
    FillSelect($('rows'), Sizes(2));
    BuildToolbar();
    Bind();
    FromLocation();
  }

  // The module is compiled as the script runs, so a frozen sign is drawn
  // before the page's load event.
  try {
    LumidotStudioEngine({
      onRuntimeInitialized() { Init(this); },
    });
  } catch (error) {
    $('status').textContent = 'The engine could not be loaded: ' + error;
  }
})();
