// A real player reads the previews: Plyr (from the npm registry) in Debian's
// Chromium, headless, driven by puppeteer-core, over http://127.0.0.1 (a
// browser refuses tracks from file:). The pointer rests over the seek bar at
// three times; each time the preview must show the tile the WebVTT cue for
// that time names: its sheet, and the sheet offset by the cue's x and y in a
// frame of its w and h. A screenshot is left for a person to look at.
//
// node seek_previews.mjs PROGRAM VIDEO WORK_FOLDER
import { spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const [program, video, work] = process.argv.slice(2);
const here = fileURLToPath(new URL('.', import.meta.url));
const chromium = process.env.STILLREEL_CHROMIUM || '/usr/bin/chromium';
// Tiles of 160x120 in a player 640 wide: Plyr's preview is then a quarter of
// the width at the tile's own shape, so it draws the sheet at its own scale.
const kTile = { w: 160, h: 120 };
const kPlayerWidth = 640;
// Seconds, each well inside a 500 ms cue, on both sheets; Plyr shows no
// preview later than a second before the end.
const kTimes = [0.25, 1.75, 2.75];

function fail(message) {
  console.error(`seek_previews: ${message}`);
  process.exit(1);
}

function makeSite() {
  const site = join(work, 'site');
  rmSync(site, { recursive: true, force: true });
  mkdirSync(site, { recursive: true });
  const made = spawnSync(program, ['--previews', site, '--interval', '500', '--tile', '2x2', '--width', String(kTile.w),
    '--formats', 'vtt', video], { encoding: 'utf8', env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' } });
  if (made.status !== 0) fail(`stillreel --previews failed (${made.status}): ${made.stderr}`);
  copyFileSync(video, join(site, 'video.webm'));
  const plyr = join(here, 'node_modules', 'plyr', 'dist');
  for (const name of ['plyr.js', 'plyr.css', 'plyr.svg']) copyFileSync(join(plyr, name), join(site, name));
  writeFileSync(join(site, 'index.html'), `<!doctype html>
<html><head><meta charset="utf-8"><link rel="icon" href="data:,"><link rel="stylesheet" href="/plyr.css">
<style>body { margin: 0; background: #222; } #frame { width: ${kPlayerWidth}px; margin: 160px 20px 20px; }</style>
</head><body><div id="frame">
<video id="player" preload="auto" src="/video.webm" crossorigin="anonymous" muted></video>
</div>
<script src="/plyr.js"></script>
<script>
  window.player = new Plyr('#player', {
    iconUrl: '/plyr.svg',
    previewThumbnails: { enabled: true, src: '/vp9.trickplay/thumbnails.vtt' },
  });
</script></body></html>
`);
  return site;
}

// The cues as a player reads them: start, end and the target of each.
function readCues(path) {
  const stamp = (h, m, s, ms) => ((Number(h) * 60 + Number(m)) * 60 + Number(s)) + Number(ms) / 1000;
  const pattern = /(\d{2,}):(\d{2}):(\d{2})\.(\d{3}) --> (\d{2,}):(\d{2}):(\d{2})\.(\d{3})\n([^#\n]+)#xywh=(\d+),(\d+),(\d+),(\d+)/g;
  return [...readFileSync(path, 'utf8').matchAll(pattern)].map((m) => ({
    start: stamp(m[1], m[2], m[3], m[4]), end: stamp(m[5], m[6], m[7], m[8]), sheet: m[9],
    x: Number(m[10]), y: Number(m[11]), w: Number(m[12]), h: Number(m[13]),
  }));
}

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.vtt': 'text/vtt',
  '.jpg': 'image/jpeg', '.svg': 'image/svg+xml', '.webm': 'video/webm' };

function serve(site) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname));
    const file = join(site, path === '/' ? 'index.html' : path);
    if (!file.startsWith(site) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const bytes = readFileSync(file);
    const range = /bytes=(\d+)-(\d*)/.exec(request.headers.range || '');
    const headers = { 'Content-Type': kTypes[extname(file)] || 'application/octet-stream', 'Accept-Ranges': 'bytes' };
    if (!range) {
      response.writeHead(200, { ...headers, 'Content-Length': bytes.length }).end(bytes);
      return;
    }
    const first = Number(range[1]);
    const last = range[2] ? Math.min(Number(range[2]), bytes.length - 1) : bytes.length - 1;
    response.writeHead(206, { ...headers, 'Content-Range': `bytes ${first}-${last}/${bytes.length}`,
      'Content-Length': last - first + 1 }).end(bytes.subarray(first, last + 1));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function main() {
  if (!program || !video || !work) fail('usage: node seek_previews.mjs PROGRAM VIDEO WORK_FOLDER');
  const site = makeSite();
  const cues = readCues(join(site, 'vp9.trickplay', 'thumbnails.vtt'));
  if (cues.length !== 8) fail(`expected 8 cues of 500 ms, read ${cues.length}`);
  const server = await serve(site);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const profile = mkdtempSync(join(work, 'chromium-profile-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: profile,
    defaultViewport: { width: kPlayerWidth + 40, height: 700 } });
  const problems = [];
  try {
    const page = await browser.newPage();
    page.on('pageerror', (error) => problems.push(`page error: ${error.stack || error.message || error}`));
    page.on('console', (message) => console.log(`page: ${message.text()}`));
    await page.goto(`${origin}/`, { waitUntil: 'load' });
    await page.waitForFunction(() => window.player && window.player.duration > 0, { timeout: 20000 });
    await page.waitForFunction(() => window.player.previewThumbnails && window.player.previewThumbnails.loaded,
      { timeout: 20000 });
    const duration = await page.evaluate(() => window.player.duration);
    for (const [n, time] of kTimes.entries()) {
      const cue = cues.find((c) => time >= c.start && time < c.end);
      const bar = await page.$eval('.plyr__progress', (e) => {
        const r = e.getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height };
      });
      // Plyr takes the time from the pointer's place along the bar.
      await page.mouse.move(bar.left + bar.width * (time / duration) - 3, bar.top + bar.height / 2);
      await page.mouse.move(bar.left + bar.width * (time / duration), bar.top + bar.height / 2);
      // Plyr numbers the cues from 0 as they stand in the file; it may take a
      // moment (and an intermediate tile) to settle on the pointer's.
      const shown = await page.waitForFunction((index) => {
        const thumb = document.querySelector('.plyr__preview-thumb--is-shown');
        const container = document.querySelector('.plyr__preview-thumb__image-container');
        const images = container ? [...container.querySelectorAll('img')] : [];
        const image = images[images.length - 1];
        if (!thumb || !image || !image.complete || !image.style.left) return null;
        if (Number(image.dataset.index) !== index) return null;
        return { src: new URL(image.src).pathname, left: parseFloat(image.style.left), top: parseFloat(image.style.top),
          width: container.clientWidth, height: container.clientHeight,
          scale: parseFloat(image.style.width) / image.naturalWidth };
      }, { timeout: 10000 }, cues.indexOf(cue)).then((handle) => handle.jsonValue()).catch(() => null);
      if (!shown) {
        problems.push(`at ${time} s: the preview of cue ${cues.indexOf(cue)} was not shown`);
        continue;
      }
      if (!shown.src.endsWith(`/${cue.sheet}`)) problems.push(`at ${time} s: the preview shows ${shown.src}`);
      const place = { x: -shown.left / shown.scale, y: -shown.top / shown.scale,
        w: shown.width / shown.scale, h: shown.height / shown.scale };
      const off = ['x', 'y', 'w', 'h'].filter((k) => Math.abs(place[k] - cue[k]) > 0.5);
      console.log(`at ${time} s: cue ${JSON.stringify(cue)} shown ${JSON.stringify({ src: shown.src, ...place })}`);
      if (off.length) problems.push(`at ${time} s: the preview's ${off.join(', ')} differ from the cue's xywh`);
      await page.screenshot({ path: join(work, `seek-preview-${n + 1}.png`) });
    }
  } finally {
    await browser.close();
    server.close();
    rmSync(profile, { recursive: true, force: true });
  }
  if (problems.length) fail(problems.join('\n'));
  console.log(`seek_previews: the three previews match their cues; screenshots in ${work}`);
}

main().catch((error) => fail(error.stack || String(error)));
