// The page's tests in Chromium, driven over the DevTools protocol.
import { pageTests } from './page.mjs';

pageTests('chromium');
