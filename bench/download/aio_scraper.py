#!/usr/bin/python3
"""A small asyncio scraper of the demo site, the download benchmark's hand-written peer.

    /usr/bin/python3 bench/download/aio_scraper.py --connections N --dir DIR INDEX_URL_FILE

Does what the command line's download does, minus the library: reads each book's index page,
fetches its chapters, takes the title and paragraphs out of each page with the same patterns,
and writes one code-page-936 file per chapter ("\\r\\n\\r\\n" before each paragraph). At most N
requests run at once, on at most N kept-alive connections (aiohttp's connector). Index pages
go first in the shared queue, so that chapters of every book are soon there to fetch. Prints
"CHAPTERS written" at the end.

Asks for the codings --accept-encoding names (the command line's "gzip, br" by default) and
decodes them. Needs Debian's python3-aiohttp and python3-brotli (apt-get install python3-aiohttp
python3-brotli).
"""
import argparse
import asyncio
import os
import re

import aiohttp

LINK = re.compile(r'<a href ="(.*?)">', re.IGNORECASE)
PARAGRAPH = re.compile(r'<br /><br />(.*?)<br /><br />', re.IGNORECASE)
TITLE = re.compile(r'<span class="title">(.*?)</span>', re.DOTALL)


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--connections', type=int, required=True)
    parser.add_argument('--dir', required=True)
    parser.add_argument('--accept-encoding', default='gzip, br')
    parser.add_argument('index_urls')
    args = parser.parse_args()
    with open(args.index_urls, encoding='utf-8') as listing:
        indexes = [line.strip() for line in listing if line.strip()]

    queue = asyncio.Queue()
    for number, url in enumerate(indexes):
        queue.put_nowait(('index', url, number, 0))
    written = 0
    connector = aiohttp.TCPConnector(limit=args.connections, ssl=False)

    async def worker(session):
        nonlocal written
        while True:
            kind, url, book, position = await queue.get()
            try:
                async with session.get(url) as response:
                    page = await response.text(encoding='utf-8', errors='replace')
                if kind == 'index':
                    origin = url.split('/', 3)
                    base = origin[0] + '//' + origin[2]
                    directory = os.path.join(args.dir, str(book))
                    os.makedirs(directory, exist_ok=True)
                    seen = set()
                    for link in LINK.findall(page):
                        if link in seen:
                            continue
                        seen.add(link)
                        queue.put_nowait(('chapter', base + link, book, len(seen)))
                else:
                    page = page.split('\0', 1)[0]
                    title = TITLE.search(page)
                    name = '%d %s' % (position, title.group(1).replace('/', '_') if title else '')
                    paragraphs = PARAGRAPH.findall(page)
                    content = ''.join('\r\n\r\n' + p for p in paragraphs)
                    path = os.path.join(args.dir, str(book), name[:200] + '.txt')
                    with open(path + '.part', 'wb') as out:
                        out.write(content.encode('gbk', errors='replace'))
                    os.replace(path + '.part', path)
                    written += 1
            except aiohttp.ClientError as error:
                print('failed', url, error)
            finally:
                queue.task_done()

    headers = {'Accept-Encoding': args.accept_encoding}
    async with aiohttp.ClientSession(connector=connector, headers=headers) as session:
        workers = [asyncio.create_task(worker(session)) for _ in range(args.connections)]
        await queue.join()
        for task in workers:
            task.cancel()
    print(written, 'chapters written')


asyncio.run(main())
