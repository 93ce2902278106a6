const support = require('./support');
(async () => {
  const folder = process.argv[2];
  const server = await support.serveFolder(folder);
  const browser = await support.launchBrowser();
  for (let i = 0; i < 6; i++) {
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    const page = await context.newPage();
    await page.addInitScript(() => {
      let t; Object.defineProperty(window, 'talo', { configurable: true, get: () => t, set: (v) => { t = v; let p = 0;
        Object.defineProperty(v, 'framesPresented', { get: () => p, set: (c) => { if (!p && c) window.firstAt = performance.now(); p = c; } });
        const or = v; } });
      const gc = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function(...a) { const t0 = performance.now(); const r = gc.apply(this, a); (window.gcTimes = window.gcTimes || []).push([t0, performance.now()-t0]); return r; };
    });
    await page.goto(server.url + 'index.html');
    await page.waitForFunction(() => window.firstAt, null, { timeout: 20000 });
    const r = await page.evaluate(() => ({ first: window.firstAt, gc: window.gcTimes, res: performance.getEntriesByType('resource').map((e) => [e.name.split('/').pop(), Math.round(e.startTime), Math.round(e.responseEnd)]), dom: Math.round(performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd) }));
    console.log(JSON.stringify(r));
    await context.close();
  }
  await browser.close(); server.close(); process.exit(0);
})();
