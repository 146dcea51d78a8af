// Entry point: reads the page's data block and starts the explorer.

import { startExplorer } from './app.js';

const data = document.getElementById('kestrin-data');
window.kestrinExplorer = startExplorer(document, JSON.parse(data.textContent));
