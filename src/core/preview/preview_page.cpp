#include "core/preview/preview_page.h"

#include <cstdint>
#include <map>

#include "core/formats/text/text_table.h"
#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/output_file.h"
#include "core/platform/paths.h"
#include "core/platform/text_format.h"
#include "core/preview/png_image.h"
#include "core/run/log_files.h"
#include "core/run/project_log.h"

namespace eitool {

namespace {

// Everything the page needs of the look and the drawing; the data follows it.
constexpr std::string_view kPageHead = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src data:; style-src 'unsafe-inline'; script-src 'unsafe-inline'">
<title>Preview of the translation</title>
<style>
body{font:14px/20px sans-serif;margin:0;background:#f4f4f4;color:#222}
header{position:sticky;top:0;background:#fff;border-bottom:1px solid #ccc;padding:6px 12px;z-index:1}
h2{font-size:16px;line-height:20px;margin:16px 12px 4px}
p.counts{margin:0 12px 8px}
table{border-collapse:collapse;margin:0 12px 12px;background:#fff}
td,th{border:1px solid #ddd;padding:3px 6px;text-align:left;vertical-align:top}
td.id{font-family:monospace;width:90px;min-width:90px;max-width:90px;overflow:hidden}
canvas{image-rendering:pixelated;display:block}
.line{position:relative;display:inline-block}
.box{position:absolute;top:0;bottom:0;border-left:1px dashed #c00}
tr.over td.w{color:#c00;font-weight:bold}
.miss{color:#c00}
body.problems tr.ok{display:none}
</style></head><body>
<header><label>Zoom <select id="zoom"><option value="1">1&times;</option><option value="2">2&times;</option><option value="3">3&times;</option></select></label>
&nbsp; <label><input type="checkbox" id="problems"> Only entries with problems</label>
<span id="totals"></span></header>
<main id="tables"></main>
<script>
)";

constexpr std::string_view kPageTail = R"(
const zoomOf=()=>Number(document.getElementById('zoom').value);
const images=FONTS.map(f=>{const i=new Image();i.src=f.atlas;return i;});
function lines(hex,brk){const out=[[]];for(let i=0;i<hex.length;i+=2){const b=parseInt(hex.substr(i,2),16);if(b===brk){out.push([]);}else{out[out.length-1].push(b);}}return out;}
function draw(canvas,fontIndex,hex,lay,width){
  const f=FONTS[fontIndex],img=images[fontIndex],rows=lines(hex,lay[2]);
  canvas.width=Math.max(width,1);canvas.height=Math.max(f.height*rows.length,1);
  const c=canvas.getContext('2d');c.imageSmoothingEnabled=false;c.fillStyle=f.bg;c.fillRect(0,0,canvas.width,canvas.height);
  rows.forEach((row,r)=>{let pen=0;row.forEach((b,i)=>{if(i>0)pen+=lay[1];if(b===32){pen+=lay[0];return;}const g=f.glyphs[b];if(!g)return;
    if(g[2]>0&&g[3]>0)c.drawImage(img,g[0],g[1],g[2],g[3],pen,r*f.height,g[2],g[3]);pen+=g[2];});});
  canvas.dataset.w=canvas.width;canvas.dataset.h=canvas.height;zoomCanvas(canvas);}
function zoomCanvas(canvas){const z=zoomOf();canvas.style.width=canvas.dataset.w*z+'px';canvas.style.height=canvas.dataset.h*z+'px';}
function cell(tr,text,cls){const td=document.createElement('td');td.textContent=text;if(cls)td.className=cls;tr.appendChild(td);return td;}
function lineIn(td,fontIndex,hex,lay,width,box){const d=document.createElement('div');d.className='line';
  const cv=document.createElement('canvas');cv.dataset.font=fontIndex;cv.dataset.hex=hex;cv.dataset.width=width;cv.lay=lay;d.appendChild(cv);
  const m=document.createElement('div');m.className='box';m.dataset.box=box;d.appendChild(m);td.appendChild(d);return cv;}
function lineCell(tr,fontIndex,hex,lay,width,box){return lineIn(cell(tr,''),fontIndex,hex,lay,width,box);}
const pending=new IntersectionObserver(es=>es.forEach(e=>{if(!e.isIntersecting)return;const cv=e.target;pending.unobserve(cv);
  draw(cv,Number(cv.dataset.font),cv.dataset.hex,cv.lay,Number(cv.dataset.width));}),{rootMargin:'400px'});
function place(){const z=zoomOf();document.querySelectorAll('.box').forEach(b=>b.style.left=b.dataset.box*z+'px');
  document.querySelectorAll('canvas[data-w]').forEach(zoomCanvas);}
let all=0,translated=0,fuzzy=0,problems=0;
const main=document.getElementById('tables');
TABLES.forEach(t=>{const h=document.createElement('h2');h.textContent=t.name+(t.font?' \u2014 '+t.font:'');main.appendChild(h);
  const p=document.createElement('p');p.className='counts';main.appendChild(p);
  if(t.why){p.textContent='Not drawn: '+t.why;return;}
  const table=document.createElement('table');main.appendChild(table);
  const head=table.insertRow();['Entry','Source (font as it is)','Translation (rebuilt font)','Width / box','Problems'].forEach(x=>{const th=document.createElement('th');th.textContent=x;head.appendChild(th);});
  let tr_=0,fz=0,pr=0;
  t.entries.forEach(e=>{const [id,src,dst,sw,dw,box,flags,missing,latin,lay,fzHex,fzW]=e;const tr=table.insertRow();
    const over=(flags&1)!==0,problem=(flags&8)!==0,isFuzzy=(flags&4)!==0;tr.className=(problem?'problem':'ok')+(over?' over':'');
    if(flags&2)tr_++;if(isFuzzy)fz++;if(problem)pr++;
    cell(tr,id,'id');pending.observe(lineCell(tr,t.old,src,lay,sw,box));const inserted=lineCell(tr,t.rebuilt,dst,lay,dw,box);pending.observe(inserted);
    if(isFuzzy){const td=inserted.parentNode.parentNode,c=document.createElement('div');c.className='fuzzy';
      c.textContent='Fuzzy: its source is inserted; its translation, not inserted:';td.appendChild(c);pending.observe(lineIn(td,t.rebuilt,fzHex,lay,fzW,box));}
    cell(tr,dw+' / '+box+' px','w');const notes=[];if(over)notes.push('overflows its box');if(missing)notes.push('no glyph for '+missing);
    if(latin)notes.push('Latin small letters shown as Cyrillic: '+latin);cell(tr,notes.join('; '),'miss');});
  p.textContent=t.entries.length+' entries: '+tr_+' translated, '+(t.entries.length-tr_)+' as their source, '+fz+' fuzzy; '+pr+' with problems.';
  all+=t.entries.length;translated+=tr_;fuzzy+=fz;problems+=pr;});
document.getElementById('totals').textContent=' \u2014 '+all+' entries, '+translated+' translated, '+fuzzy+' fuzzy, '+problems+' with problems';
document.getElementById('zoom').onchange=place;
document.getElementById('problems').onchange=e=>document.body.classList.toggle('problems',e.target.checked);
Promise.all(images.map(i=>i.decode().catch(()=>{}))).then(place);
place();
</script></body></html>
)";

// A JSON string of UTF-8 text: quotes, backslashes, control characters and
// "<" (no "</script>" may close the script early) escaped.
void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      AppendHex(out, b, 2, HexCase::kLower);
    } else {
      out += c;
    }
  }
  out += '"';
}

// A font as the page draws with it: its atlas and, for every text byte,
// the glyph's rectangle in it (null for the space and missing glyphs).
// An atlas far past any game's (4096 x 4096) is not drawn into a page:
// its picture would take gigabytes on the way.
constexpr std::int64_t kLargestPreviewAtlas = std::int64_t{1} << 24;

// `name` says which atlas it is, for the message of one too large.
void AppendFont(std::string& out, const GlyphFont& font, const std::string& name) {
  const std::int64_t pixels = std::int64_t{font.Atlas().Width()} * font.Atlas().Height();
  if (pixels > kLargestPreviewAtlas) {
    throw Error("The " + name + ", " + std::to_string(font.Atlas().Width()) + " x " +
                std::to_string(font.Atlas().Height()) + " pixels, is too large for a preview (at most " +
                std::to_string(kLargestPreviewAtlas) + " pixels)");
  }
  out += "{atlas:\"data:image/png;base64,";
  out += Base64(EncodePng(font.Atlas()));
  out += "\",bg:\"" + ColourName(font.Background(), HexCase::kLower) +
         "\",height:" + std::to_string(font.LineHeight()) + ",glyphs:[";
  for (int byte = 0; byte < 256; ++byte) {
    if (byte > 0) out += ',';
    const auto glyph = font.GlyphOf(static_cast<std::uint8_t>(byte));
    if (!glyph) {
      out += "null";
      continue;
    }
    const Rect area = font.AtlasRect(*glyph);
    out += '[' + std::to_string(area.left) + ',' + std::to_string(area.top) + ',' +
           std::to_string(glyph->Width) + ',' + std::to_string(glyph->Height) + ']';
  }
  out += "]}";
}

constexpr int kOverflows = 1;
constexpr int kTranslated = 2;
constexpr int kFuzzy = 4;
constexpr int kProblem = 8;

// [id, source bytes, translated bytes (both as the game takes them, in
// hex), source width, width, box, flags, missing, latin, layout, a fuzzy
// entry's translation that is not inserted (hex) and its width]
void AppendEntry(std::string& out, const MeasuredEntry& entry) {
  out += "[\"" + EntryId(entry.Index) + "\",\"";
  AppendHexBytes(out, entry.SourceShown, HexCase::kLower);
  out += "\",\"";
  AppendHexBytes(out, entry.Shown, HexCase::kLower);
  const int flags = (entry.Overflows() ? kOverflows : 0) | (entry.Translated ? kTranslated : 0) |
                    (entry.Fuzzy ? kFuzzy : 0) | (entry.HasProblem() ? kProblem : 0);
  out += "\"," + std::to_string(entry.Source.Width) + ',' + std::to_string(entry.Translation.Width) + ',' +
         std::to_string(entry.Box) + ',' + std::to_string(flags) + ',';
  AppendJsonString(out, entry.MissingNames);
  out += ',';
  AppendJsonString(out, entry.LatinAsCyrillic);
  out += ",[" + std::to_string(entry.Layout.SpaceWidth) + ',' + std::to_string(entry.Layout.LetterSpacing) + ',' +
         (entry.Layout.LineBreak ? std::to_string(*entry.Layout.LineBreak) : "-1") + "],\"";
  AppendHexBytes(out, entry.FuzzyShown, HexCase::kLower);
  out += "\"," + std::to_string(entry.FuzzyWidth) + ']';
}

}  // namespace

std::string PreviewPage(const MeasuredProject& project) {
  std::string page(kPageHead);
  std::map<const ProjectFont*, std::size_t> font_numbers;
  page += "const FONTS=[";
  for (const auto& font : project.Fonts) {
    font_numbers[font.get()] = font_numbers.size() * 2;
    if (font.get() != project.Fonts.front().get()) page += ",\n";
    AppendFont(page, font->Old, "atlas of " + font->Name);
    page += ",\n";
    AppendFont(page, font->Rebuilt, "rebuilt atlas of " + font->Name);
  }
  page += "];\nconst TABLES=[";
  for (std::size_t t = 0; t < project.Tables.size(); ++t) {
    const MeasuredTable& table = project.Tables[t];
    if (t > 0) page += ",\n";
    page += "{name:";
    AppendJsonString(page, table.Name);
    if (table.Font == nullptr) {
      page += ",why:";
      AppendJsonString(page, table.NotMeasured);
      page += '}';
      continue;
    }
    const std::size_t number = font_numbers.at(table.Font);
    page += ",font:";
    AppendJsonString(page, table.Font->Name);
    page += ",old:" + std::to_string(number) + ",rebuilt:" + std::to_string(number + 1) + ",entries:[";
    for (std::size_t k = 0; k < table.Entries.size(); ++k) {
      if (k > 0) page += ",\n";
      AppendEntry(page, table.Entries[k]);
    }
    page += "]}";
  }
  page += "];";
  page += kPageTail;
  return page;
}

namespace {

// A file the project reads, and the log that names it.
struct ProjectInput {
  std::string file;
  std::string log;
};

// Every file the logs name (the logs, their game files and the files their
// sections list), found as the replay finds them. A log that cannot be read
// is an error, as in a check: a page of nothing would look like a project
// without text.
std::vector<ProjectInput> InputsOf(const std::string& work_dir, const std::vector<std::string>& logs) {
  std::vector<ProjectInput> inputs;
  for (const std::string& log : logs) {
    const std::string log_file = ResolveAgainst(work_dir, log);
    std::string text;
    const std::vector<std::string_view> lines = LoadProjectLineViews(log_file, kLogLimit, text);
    inputs.push_back({log_file, log});
    const LogFiles files(log_file, lines, work_dir);
    for (const std::string_view line : lines) {
      const LogTag tag = TagOf(line);
      if (tag == LogTag::kSource) {
        inputs.push_back({ResolveAgainst(work_dir, CutTag(line, tag)), log});
      } else if (tag == LogTag::kNone && !FirstWord(line).empty()) {
        inputs.push_back({files.Resolve(line), log});
      }
    }
  }
  return inputs;
}

// The page takes the place of no file the project reads.
void RefuseInputs(const std::string& page, const std::vector<ProjectInput>& inputs) {
  CaseLookup lookup;
  for (const ProjectInput& input : inputs) {
    if (!NameTheSameFile(page, input.file, lookup)) continue;
    throw CannotCreateFile(page, input.log + " names it as a file of the project, and the preview "
                                 "never replaces one; write the preview into another folder");
  }
}

}  // namespace

std::string WritePreview(const std::string& work_dir, const std::vector<std::string>& logs,
                         const std::string& folder) {
  const std::string path = JoinPath(folder, kPreviewFileName);
  RefuseInputs(path, InputsOf(work_dir, logs));
  WriteWholeFile(path, PreviewPage(MeasureProject(work_dir, logs)));
  return path;
}

}  // namespace eitool
