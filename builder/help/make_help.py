#!/usr/bin/env python3
"""Compiles the builder's help pages into SEAHelp.chm with chmcmd.

The pages are the HTML files beside this script. PAGES gives their order in
the viewer's contents; each page's <title> is its entry there, and the
keywords of its <meta name="keywords"> (separated by ";") are its index
entries. Images are named in the pages as "images/NAME" and taken from the
docs' image folder, so the help and the README show the same screenshots.

A page of a new panel is one HTML file and one row in PAGES. The script
refuses a page without a title, a link to a page that is not in PAGES and an
image that does not exist, so the compiled help has no dead ends.

Usage: make_help.py OUT.chm [--images DIR] [--chmcmd PROGRAM]
"""
import argparse
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))

# The builder recognises the viewer by "Packrite" and "Help" in its caption
# (builder/framework/help.cpp), so the window's caption must keep both words.
CAPTION = "Tolvex Packrite SEA Help"

PAGES = [
    "index.html",
    "general.html",
    "icon.html",
    "notification.html",
    "email.html",
    "post.html",
    "profiles.html",
    "command_line.html",
    "recipient.html",
]
STYLESHEET = "help.css"

# The viewer's window, from the documented window flags of the help
# viewer's API: contents beside the topic, the contents following the page
# shown; Hide/Show, Back, Forward, Home and Print on the toolbar.
TRI_PANE, AUTO_SYNC = 1 << 5, 1 << 8
EXPAND, BACK, FORWARD, HOME, PRINT = 1 << 1, 1 << 2, 1 << 3, 1 << 6, 1 << 13
WINDOW_FLAGS = TRI_PANE | AUTO_SYNC
WINDOW_BUTTONS = EXPAND | BACK | FORWARD | HOME | PRINT
# Left, top, right, bottom on the screen, and the contents pane's width.
WINDOW_RECT = (40, 40, 840, 640)
NAV_WIDTH = 240


class HelpError(Exception):
    pass


def read_page(name):
    path = os.path.join(HERE, name)
    with open(path, encoding="cp1252") as f:
        text = f.read()
    title = re.search(r"<title>(.*?)</title>", text, re.S | re.I)
    if not title or not title.group(1).strip():
        raise HelpError(f"{name}: no <title>")
    keywords = re.search(r'<meta\s+name="keywords"\s+content="([^"]*)"', text, re.I)
    return {
        "name": name,
        "title": html.unescape(title.group(1).strip()),
        "keywords": [k.strip() for k in html.unescape(keywords.group(1)).split(";")] if keywords else [],
        "links": re.findall(r'href="([^"#:]+)(?:#[^"]*)?"', text),
        "images": re.findall(r'src="images/([^"]+)"', text),
    }


def sitemap_entry(name, local):
    return ('<LI> <OBJECT type="text/sitemap">'
            f'<param name="Name" value="{html.escape(name)}">'
            f'<param name="Local" value="{local}"></OBJECT>\n')


def sitemap(entries):
    return ('<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">\n<HTML><BODY>\n<UL>\n'
            + "".join(entries) + "</UL>\n</BODY></HTML>\n")


def project(pages, images):
    window = ",".join([
        f'main="{CAPTION}"', '"contents.hhc"', '"index.hhk"', '"index.html"', '"index.html"',
        "", "", "", "", hex(WINDOW_FLAGS), str(NAV_WIDTH), hex(WINDOW_BUTTONS),
        "[" + ",".join(map(str, WINDOW_RECT)) + "]", "", "", "", "", "", "", "0",
    ])
    files = [p["name"] for p in pages] + [STYLESHEET] + ["images/" + i for i in images]
    return ("[OPTIONS]\n"
            "Compiled file=SEAHelp.chm\n"
            "Contents file=contents.hhc\n"
            "Index file=index.hhk\n"
            "Default topic=index.html\n"
            "Default Window=main\n"
            f"Title={CAPTION}\n"
            "Language=0x409 English (United States)\n"
            "Binary Index=Yes\n"
            "\n[WINDOWS]\n" + window + "\n"
            "\n[FILES]\n" + "\n".join(files) + "\n")


def build(out, images_dir, chmcmd):
    pages = [read_page(name) for name in PAGES]
    known = set(PAGES) | {STYLESHEET}
    images = []
    for page in pages:
        for link in page["links"]:
            if link not in known:
                raise HelpError(f"{page['name']}: link to {link}, which is no help page")
        for image in page["images"]:
            if not os.path.isfile(os.path.join(images_dir, image)):
                raise HelpError(f"{page['name']}: no image {image} in {images_dir}")
            if image not in images:
                images.append(image)

    index = sorted({(k, p["name"]) for p in pages for k in p["keywords"] if k}, key=lambda e: e[0].lower())
    with tempfile.TemporaryDirectory(prefix="seahelp.") as stage:
        for name in PAGES + [STYLESHEET]:
            shutil.copy(os.path.join(HERE, name), stage)
        os.mkdir(os.path.join(stage, "images"))
        for image in images:
            shutil.copy(os.path.join(images_dir, image), os.path.join(stage, "images"))
        with open(os.path.join(stage, "contents.hhc"), "w", encoding="cp1252", newline="\r\n") as f:
            f.write(sitemap(sitemap_entry(p["title"], p["name"]) for p in pages))
        with open(os.path.join(stage, "index.hhk"), "w", encoding="cp1252", newline="\r\n") as f:
            f.write(sitemap(sitemap_entry(k, n) for k, n in index))
        with open(os.path.join(stage, "SEAHelp.hhp"), "w", encoding="cp1252", newline="\r\n") as f:
            f.write(project(pages, images))
        run = subprocess.run([chmcmd, "--no-html-scan", "SEAHelp.hhp"], cwd=stage,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        chm = os.path.join(stage, "SEAHelp.chm")
        if run.returncode != 0 or not os.path.isfile(chm):
            raise HelpError(f"{chmcmd} failed:\n{run.stdout}")
        os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
        shutil.copyfile(chm, out)


def main():
    parser = argparse.ArgumentParser(description="Compiles the builder's help into SEAHelp.chm.")
    parser.add_argument("out", help="the .chm file to write")
    parser.add_argument("--images", default=os.path.join(TOP, "docs", "images"), help="the screenshots' folder")
    parser.add_argument("--chmcmd", default="chmcmd", help="the CHM compiler (Debian package fp-utils)")
    args = parser.parse_args()
    try:
        build(args.out, args.images, args.chmcmd)
    except (HelpError, OSError) as e:
        print(f"make_help: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
