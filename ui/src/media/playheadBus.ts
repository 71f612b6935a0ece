// The live playback position. It bypasses the stores so that playback does
// not re-render the screen once per frame; nothing is kept, a late listener
// hears only later positions.
export type PlayheadListener = (videoId: string, ms: number) => void;

export interface PlayheadBus {
  subscribe(listener: PlayheadListener): () => void;
  publish(videoId: string, ms: number): void;
}

export function createPlayheadBus(): PlayheadBus {
  const listeners = new Set<PlayheadListener>();
  return {
    subscribe(listener) {
      // A wrapper, so the same function subscribed twice is called twice and removed once.
      const entry: PlayheadListener = (id, ms) => listener(id, ms);
      listeners.add(entry);
      return () => {
        listeners.delete(entry);
      };
    },
    publish(videoId, ms) {
      for (const l of listeners) l(videoId, ms);
    },
  };
}

export const playheadBus: PlayheadBus = createPlayheadBus();
