#!/usr/bin/python3
"""Puts the page together from what the generator wrote: the pictures as
data URIs, Debian's fonts subset to what the page shows and embedded as
WOFF2, the style sheet, the script and the module. Writes the one-file form
(kestavo.html) and the folder form for a web server (index.html with a web
app manifest, a service worker and the icons)."""

import argparse
import base64
import gzip
import hashlib
import io
import json
import pathlib
import re

from fontTools import subset
from fontTools.ttLib import TTFont

# The Debian fonts the page carries, as the families and weights its style
# names them; ASCII and an ellipsis cover every text of the window and what a
# mark is typed with (other characters fall back to the table's own family).
FONTS = [
    ("Liberation Sans", 400, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"),
    ("Liberation Sans", 700, "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"),
    ("Liberation Serif", 700, "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf"),
    ("DejaVu Sans", 700, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
]
LICENCES = ["/usr/share/doc/fonts-liberation2/copyright", "/usr/share/doc/fonts-dejavu-core/copyright"]
CHARACTERS = [*range(0x20, 0x7F), 0x2026]  # and the ellipsis of "Class list…"


def data_uri(path: pathlib.Path) -> str:
    kind = {".jpg": "image/jpeg", ".png": "image/png"}[path.suffix]
    return f"data:{kind};base64,{base64.b64encode(path.read_bytes()).decode()}"


def woff2(path: str) -> bytes:
    options = subset.Options()
    options.flavor = "woff2"
    options.layout_features = ["kern", "liga"]
    options.name_IDs = ["*"]  # copyright, licence and its address stay in the font
    options.name_languages = ["*"]
    options.hinting = False
    font = TTFont(path)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=CHARACTERS)
    subsetter.subset(font)
    out = io.BytesIO()
    font.flavor = "woff2"
    font.save(out)
    return out.getvalue()


def font_faces() -> str:
    faces = []
    for family, weight, path in FONTS:
        data = base64.b64encode(woff2(path)).decode()
        faces.append(f'@font-face{{font-family:"{family}";font-weight:{weight};'
                     f'src:url(data:font/woff2;base64,{data}) format("woff2")}}')
    return "\n".join(faces)


def licences() -> str:
    texts = []
    for path in LICENCES:
        text = pathlib.Path(path).read_text(encoding="utf-8")
        texts.append(f"{path}:\n{text}".replace("</", "<\\/"))
    return "\n".join(texts)


def fill(template: str, parts: dict, assets: pathlib.Path) -> str:
    def picture(match):
        name = match.group(1)
        for suffix in (".jpg", ".png"):
            if (assets / (name + suffix)).exists():
                return data_uri(assets / (name + suffix))
        raise SystemExit(f"assemble_page: no picture {name} in {assets}")

    page = re.sub(r"@@picture:([\w@-]+)@@", picture, template)
    for key, value in parts.items():
        page = page.replace(f"@@{key}@@", value)
    if "@@" in page:
        raise SystemExit("assemble_page: a part of the page is missing: " +
                         page[page.index("@@"):page.index("@@") + 40])
    return page


def manifest(title: str) -> str:
    return json.dumps({
        "name": title,
        "short_name": "Kestavo",
        "start_url": ".",
        "scope": ".",
        "display": "standalone",
        "background_color": "#C0C0FF",
        "theme_color": "#000080",
        "icons": [{"src": f"icon-{size}.png", "sizes": f"{size}x{size}", "type": "image/png"}
                  for size in (128, 256)],
    }, indent=2) + "\n"


SERVICE_WORKER = """'use strict';
// Keeps the page and its icons, so that the installed app starts offline.
const kept = 'kestavo-@@version@@';
const files = ['./', 'index.html', 'manifest.webmanifest', 'icon-128.png', 'icon-256.png'];
self.addEventListener('install', event =>
  event.waitUntil(caches.open(kept).then(cache => cache.addAll(files)).then(() => self.skipWaiting())));
self.addEventListener('activate', event => event.waitUntil(
  caches.keys().then(names => Promise.all(names.filter(n => n !== kept).map(n => caches.delete(n))))
    .then(() => self.clients.claim())));
self.addEventListener('fetch', event => event.respondWith(
  caches.match(event.request, { ignoreSearch: true }).then(found => found || fetch(event.request))));
"""


def main():
    arguments = argparse.ArgumentParser(description=__doc__)
    arguments.add_argument("--generated", required=True, type=pathlib.Path)
    arguments.add_argument("--style", required=True, type=pathlib.Path)
    arguments.add_argument("--script", required=True, type=pathlib.Path, action="append",
                           help="a script of the page, in the order given")
    arguments.add_argument("--module", required=True, type=pathlib.Path)
    arguments.add_argument("--list-module", required=True, type=pathlib.Path,
                           help="the class-list module, kept compressed until a list is opened")
    arguments.add_argument("--class-list", required=True, type=pathlib.Path,
                           help="the class-list view's markup")
    arguments.add_argument("--assets", required=True, type=pathlib.Path)
    arguments.add_argument("--file", required=True, type=pathlib.Path)
    arguments.add_argument("--folder", required=True, type=pathlib.Path)
    options = arguments.parse_args()

    template = options.generated.read_text(encoding="utf-8")
    module = options.module.read_bytes()
    parts = {
        "fonts": font_faces(),
        "style": options.style.read_text(encoding="utf-8"),
        "script": "\n".join(script.read_text(encoding="utf-8") for script in options.script),
        "module": base64.b64encode(module).decode(),
        # gzip, which the page's DecompressionStream reads, of no time of its own.
        "list-module": base64.b64encode(
            gzip.compress(options.list_module.read_bytes(), compresslevel=9, mtime=0)).decode(),
        "class-list": options.class_list.read_text(encoding="utf-8"),
        "licences": licences(),
    }
    options.file.write_text(fill(template, {**parts, "head": ""}, options.assets), encoding="utf-8")

    folder = options.folder
    folder.mkdir(parents=True, exist_ok=True)
    head = '<link rel="manifest" href="manifest.webmanifest">'
    page = fill(template, {**parts, "head": head}, options.assets)
    (folder / "index.html").write_text(page, encoding="utf-8")
    title = re.search(r"<title>(.*?)</title>", page).group(1)
    (folder / "manifest.webmanifest").write_text(manifest(title), encoding="utf-8")

    version = hashlib.sha256(page.encode()).hexdigest()[:12]
    (folder / "service-worker.js").write_text(SERVICE_WORKER.replace("@@version@@", version),
                                              encoding="utf-8")
    for size in (128, 256):
        (folder / f"icon-{size}.png").write_bytes((options.assets / f"icon-{size}.png").read_bytes())


if __name__ == "__main__":
    main()
