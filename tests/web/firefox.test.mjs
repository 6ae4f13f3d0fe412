// The page's tests in Firefox, driven over WebDriver BiDi.
import { pageTests } from './page.mjs';

pageTests('firefox');
