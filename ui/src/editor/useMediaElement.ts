import { useCallback, useRef, type RefCallback, type RefObject } from "react";

/**
 * Ends a media element's loading and playback for good. WebKit keeps the
 * media pipeline of an element the page has removed (its decoders, buffered
 * frames and sound output) until the script engine collects the element,
 * which in a quiet page may take very long: a person who looked through a
 * project's videos and removed them all would see the memory of every player
 * stay. Dropping the source and loading again releases it at once.
 */
export function releaseMedia(el: HTMLMediaElement): void {
  el.removeAttribute("src");
  el.load();
}

/**
 * The ref of a player's media element: `el` holds the element while it is
 * shown, and `attach` (its `ref`) releases the element's media once React
 * removes it. React lets go of a ref before it takes the element out of the
 * page (and, in development, lets go and takes it again on the first
 * mount), so the release waits for the commit to end and spares an element
 * that is still in the page.
 */
export function useMediaElement<T extends HTMLMediaElement>(): { el: RefObject<T | null>; attach: RefCallback<T> } {
  const el = useRef<T | null>(null);
  const attach = useCallback((node: T | null) => {
    el.current = node;
    if (!node) return;
    return () => {
      if (el.current === node) el.current = null;
      queueMicrotask(() => {
        if (!node.isConnected) releaseMedia(node);
      });
    };
  }, []);
  return { el, attach };
}
