#!/usr/bin/python3
"""The handbook's HTML pages from its Markdown sources.

    build_handbook.py SOURCES TARGET    makes TARGET/*.html from SOURCES/*.md
    build_handbook.py --check TARGET    checks that every picture and link of
                                        every page in TARGET exists

Pages are ordered by their file names (a number first); a page's title is its
first heading. Every page carries the list of all pages, so a reader moves
between them without the first page. Building checks the links too: a page
that names a missing picture or page fails the build.
"""

import html
import html.parser
import os
import re
import sys
import urllib.parse

STYLE = """
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; margin: 0; color: #1d1d1d;
       line-height: 1.5; }
nav { position: fixed; top: 0; left: 0; bottom: 0; width: 16em; overflow-y: auto; background: #f3f1ec;
      border-right: 1px solid #d8d4ca; padding: 1em; box-sizing: border-box; font-size: 0.95em; }
nav p { font-weight: bold; margin-top: 0; }
nav ol { padding-left: 1.4em; margin: 0; }
nav li { margin: 0.25em 0; }
nav a { color: #23446b; text-decoration: none; }
nav a[aria-current] { font-weight: bold; color: #1d1d1d; }
main { margin-left: 16em; padding: 1em 2.5em 3em; max-width: 52em; }
h1 { color: #23446b; border-bottom: 2px solid #d8d4ca; padding-bottom: 0.2em; }
h2 { color: #23446b; margin-top: 1.6em; }
img { max-width: 100%; border: 1px solid #c9c4b8; box-shadow: 0 2px 6px rgba(0,0,0,0.15); margin: 0.5em 0; }
kbd { border: 1px solid #b8b2a4; border-radius: 3px; padding: 0 0.3em; background: #faf9f6; font-size: 0.9em; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #d8d4ca; padding: 0.3em 0.6em; vertical-align: top; text-align: left; }
th { background: #f3f1ec; }
code { background: #f3f1ec; padding: 0 0.2em; }
pre { background: #f3f1ec; padding: 0.6em; overflow-x: auto; }
footer { margin-top: 3em; font-size: 0.85em; color: #666; }
@media print { nav { display: none; } main { margin-left: 0; } }
"""

PAGE = """<!DOCTYPE html>
<html lang="pl">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title} — Wokandor, podręcznik</title>
<style>{style}</style>
</head>
<body>
<nav aria-label="Spis treści">
<p>Wokandor — podręcznik</p>
<ol>
{toc}
</ol>
</nav>
<main>
{body}
<footer>{footer}</footer>
</main>
</body>
</html>
"""


def pages(sources):
    names = sorted(n for n in os.listdir(sources) if n.endswith(".md"))
    result = []
    for name in names:
        with open(os.path.join(sources, name), encoding="utf-8") as f:
            text = f.read()
        match = re.search(r"^# (.+)$", text, re.M)
        if not match:
            sys.exit(f"build_handbook: {name} has no title (a first-level heading)")
        target = "index.html" if name.startswith("00") else re.sub(r"^\d+-", "", name[:-3]) + ".html"
        result.append((name, target, match.group(1).strip(), text))
    return result


def build(sources, target):
    import markdown  # python3-markdown

    all_pages = pages(sources)
    os.makedirs(target, exist_ok=True)
    for index, (name, out, title, text) in enumerate(all_pages):
        toc = "\n".join(
            '<li><a href="{0}"{2}>{1}</a></li>'.format(
                html.escape(o), html.escape(t), ' aria-current="page"' if o == out else "")
            for _, o, t, _ in all_pages)
        body = markdown.markdown(text, extensions=["tables", "toc", "sane_lists"], output_format="html")
        links = []
        if index > 0:
            prev = all_pages[index - 1]
            links.append(f'← <a href="{html.escape(prev[1])}">{html.escape(prev[2])}</a>')
        if index + 1 < len(all_pages):
            nxt = all_pages[index + 1]
            links.append(f'<a href="{html.escape(nxt[1])}">{html.escape(nxt[2])}</a> →')
        page = PAGE.format(title=html.escape(title), style=STYLE, toc=toc, body=body,
                           footer=" · ".join(links))
        with open(os.path.join(target, out), "w", encoding="utf-8") as f:
            f.write(page)
    problems = check(target)
    if problems:
        sys.exit("build_handbook: " + "\n".join(problems))


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.found = []

    def handle_starttag(self, tag, attrs):
        for key, value in attrs:
            if (tag == "img" and key == "src") or (tag == "a" and key == "href"):
                self.found.append((tag, value or ""))


def check(target):
    """Every picture and every link to a page of the handbook exists."""
    problems = []
    htmls = sorted(n for n in os.listdir(target) if n.endswith(".html"))
    if "index.html" not in htmls:
        problems.append(f"{target}: no index.html")
    for name in htmls:
        parser = Links()
        with open(os.path.join(target, name), encoding="utf-8") as f:
            parser.feed(f.read())
        pictures = 0
        for tag, ref in parser.found:
            parsed = urllib.parse.urlparse(ref)
            if parsed.scheme or parsed.netloc:
                continue   # an address outside the handbook
            if tag == "img":
                pictures += 1
            path = urllib.parse.unquote(parsed.path)
            if not path:
                continue   # a place on the same page
            if not os.path.isfile(os.path.join(target, path)):
                problems.append(f"{name}: {tag} {ref} does not exist")
            elif tag == "img" and os.path.getsize(os.path.join(target, path)) == 0:
                problems.append(f"{name}: picture {ref} is empty")
    return problems


def main(argv):
    if len(argv) == 3 and argv[1] == "--check":
        problems = check(argv[2])
        for p in problems:
            print(p)
        return 1 if problems else 0
    if len(argv) == 3:
        build(argv[1], argv[2])
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
