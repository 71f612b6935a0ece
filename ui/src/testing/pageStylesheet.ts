// The page's own stylesheet in a test's document: happy-dom applies its
// cascade, so a test reads what the real rules give an element.
import css from "../styles.css?raw";

/** Adds the stylesheet; the returned function takes it out again. */
export function installPageStylesheet(): () => void {
  const style = document.createElement("style");
  style.textContent = css;
  document.head.appendChild(style);
  return () => style.remove();
}
