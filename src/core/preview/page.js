// The preview page's drawing. The page defines FONTS and TABLES before this
// script; it is embedded in the page as it is (see CMakeLists.txt).
//
// FONTS: per font {atlas: PNG data, height, bg: background colour, glyphs:
//   per text byte [x, y, width, height] in the atlas, or null}.
// TABLES: per table {name, font, old, rebuilt: indices into FONTS, entries},
//   or {name, why} for a table that is not drawn. An entry is
//   [id, source hex, translation hex, source width, translation width, box,
//    flags, missing glyphs, Latin shown as Cyrillic, layout, fuzzy hex,
//    fuzzy width]; a layout is [space width, letter spacing, line break byte].
//   The flags' bits: 1 overflows its box, 2 translated, 4 fuzzy, 8 has problems.

const zoomOf = () => Number(document.getElementById('zoom').value);

const images = FONTS.map(f => {
  const i = new Image();
  i.src = f.atlas;
  return i;
});

// The text's bytes (as hex) split into lines at the line break byte.
function lines(hex, brk) {
  const out = [[]];
  for (let i = 0; i < hex.length; i += 2) {
    const b = parseInt(hex.substr(i, 2), 16);
    if (b === brk) {
      out.push([]);
    } else {
      out[out.length - 1].push(b);
    }
  }
  return out;
}

// Draws the text with the font's atlas, glyph by glyph, as the game does.
function draw(canvas, fontIndex, hex, lay, width) {
  const f = FONTS[fontIndex], img = images[fontIndex], rows = lines(hex, lay[2]);
  canvas.width = Math.max(width, 1);
  canvas.height = Math.max(f.height * rows.length, 1);
  const c = canvas.getContext('2d');
  c.imageSmoothingEnabled = false;
  c.fillStyle = f.bg;
  c.fillRect(0, 0, canvas.width, canvas.height);
  rows.forEach((row, r) => {
    let pen = 0;
    row.forEach((b, i) => {
      if (i > 0) pen += lay[1];
      if (b === 32) {
        pen += lay[0];
        return;
      }
      const g = f.glyphs[b];
      if (!g) return;
      if (g[2] > 0 && g[3] > 0) c.drawImage(img, g[0], g[1], g[2], g[3], pen, r * f.height, g[2], g[3]);
      pen += g[2];
    });
  });
  canvas.dataset.w = canvas.width;
  canvas.dataset.h = canvas.height;
  zoomCanvas(canvas);
}

function zoomCanvas(canvas) {
  const z = zoomOf();
  canvas.style.width = canvas.dataset.w * z + 'px';
  canvas.style.height = canvas.dataset.h * z + 'px';
}

function cell(tr, text, cls) {
  const td = document.createElement('td');
  td.textContent = text;
  if (cls) td.className = cls;
  tr.appendChild(td);
  return td;
}

// A line of text in `td`, with its box's edge; drawn once it comes near view.
function lineIn(td, fontIndex, hex, lay, width, box) {
  const d = document.createElement('div');
  d.className = 'line';
  const cv = document.createElement('canvas');
  cv.dataset.font = fontIndex;
  cv.dataset.hex = hex;
  cv.dataset.width = width;
  cv.lay = lay;
  d.appendChild(cv);
  const m = document.createElement('div');
  m.className = 'box';
  m.dataset.box = box;
  d.appendChild(m);
  td.appendChild(d);
  return cv;
}

function lineCell(tr, fontIndex, hex, lay, width, box) {
  return lineIn(cell(tr, ''), fontIndex, hex, lay, width, box);
}

// Tables of thousands of entries: a canvas is drawn when it nears the view.
const pending = new IntersectionObserver(es => es.forEach(e => {
  if (!e.isIntersecting) return;
  const cv = e.target;
  pending.unobserve(cv);
  draw(cv, Number(cv.dataset.font), cv.dataset.hex, cv.lay, Number(cv.dataset.width));
}), {rootMargin: '400px'});

// Puts the boxes' edges and the drawn canvases at the chosen zoom.
function place() {
  const z = zoomOf();
  document.querySelectorAll('.box').forEach(b => b.style.left = b.dataset.box * z + 'px');
  document.querySelectorAll('canvas[data-w]').forEach(zoomCanvas);
}

let all = 0, translated = 0, fuzzy = 0, problems = 0;
const main = document.getElementById('tables');
TABLES.forEach(t => {
  const h = document.createElement('h2');
  h.textContent = t.name + (t.font ? ' \u2014 ' + t.font : '');
  main.appendChild(h);
  const p = document.createElement('p');
  p.className = 'counts';
  main.appendChild(p);
  if (t.why) {
    p.textContent = 'Not drawn: ' + t.why;
    return;
  }
  const table = document.createElement('table');
  main.appendChild(table);
  const head = table.insertRow();
  ['Entry', 'Source (font as it is)', 'Translation (rebuilt font)', 'Width / box', 'Problems'].forEach(x => {
    const th = document.createElement('th');
    th.textContent = x;
    head.appendChild(th);
  });
  let tr_ = 0, fz = 0, pr = 0;
  t.entries.forEach(e => {
    const [id, src, dst, sw, dw, box, flags, missing, latin, lay, fzHex, fzW] = e;
    const tr = table.insertRow();
    const over = (flags & 1) !== 0, problem = (flags & 8) !== 0, isFuzzy = (flags & 4) !== 0;
    tr.className = (problem ? 'problem' : 'ok') + (over ? ' over' : '');
    if (flags & 2) tr_++;
    if (isFuzzy) fz++;
    if (problem) pr++;
    cell(tr, id, 'id');
    pending.observe(lineCell(tr, t.old, src, lay, sw, box));
    const inserted = lineCell(tr, t.rebuilt, dst, lay, dw, box);
    pending.observe(inserted);
    if (isFuzzy) {
      // A fuzzy entry's translation is shown, but its source is what goes in.
      const td = inserted.parentNode.parentNode, c = document.createElement('div');
      c.className = 'fuzzy';
      c.textContent = 'Fuzzy: its source is inserted; its translation, not inserted:';
      td.appendChild(c);
      pending.observe(lineIn(td, t.rebuilt, fzHex, lay, fzW, box));
    }
    cell(tr, dw + ' / ' + box + ' px', 'w');
    const notes = [];
    if (over) notes.push('overflows its box');
    if (missing) notes.push('no glyph for ' + missing);
    if (latin) notes.push('Latin small letters shown as Cyrillic: ' + latin);
    cell(tr, notes.join('; '), 'miss');
  });
  p.textContent = t.entries.length + ' entries: ' + tr_ + ' translated, ' + (t.entries.length - tr_) +
                  ' as their source, ' + fz + ' fuzzy; ' + pr + ' with problems.';
  all += t.entries.length;
  translated += tr_;
  fuzzy += fz;
  problems += pr;
});
document.getElementById('totals').textContent =
    ' \u2014 ' + all + ' entries, ' + translated + ' translated, ' + fuzzy + ' fuzzy, ' + problems + ' with problems';
document.getElementById('zoom').onchange = place;
document.getElementById('problems').onchange = e => document.body.classList.toggle('problems', e.target.checked);
Promise.all(images.map(i => i.decode().catch(() => {}))).then(place);
place();
