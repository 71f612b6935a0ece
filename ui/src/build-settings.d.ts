// Values the build puts into the page (see vite.config.ts).
declare const __KESTROVA_API_BASE_URL__: string;
