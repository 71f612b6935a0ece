// A player's source: requested when the player starts or its video changes,
// with one second chance as a proxy when the web view cannot decode the file.
import { useCallback, useEffect, useRef, useState } from "react";
import { useStores } from "../kit/stores";
import { failureText, type VideoSource } from "../model";
import { previewSourcesFor } from "./previewSources";

export const UNPLAYABLE_TEXT = "视频无法播放（预览转码也失败时请检查源文件）";

export interface PreviewSourceState {
  src: string | null;
  isProxy: boolean;
  loadError: string | null;
  onVideoError(): void;
}

export function usePreviewSource(video: VideoSource | null): PreviewSourceState {
  const { editor, project } = useStores();
  const sources = previewSourcesFor(editor, project);
  const [state, setState] = useState<{ src: string | null; isProxy: boolean; loadError: string | null }>({
    src: null,
    isProxy: false,
    loadError: null,
  });
  // The video the answers belong to; an answer for an earlier video is dropped.
  const current = useRef<VideoSource | null>(video);
  const retried = useRef(false);
  const isProxy = useRef(false);
  const videoId = video?.id ?? null;
  current.current = video;

  useEffect(() => {
    retried.current = false;
    isProxy.current = false;
    setState({ src: null, isProxy: false, loadError: null });
    const v = current.current;
    if (!v) return;
    sources.ensurePreviewSource(v).then(
      (result) => {
        if (current.current?.id !== v.id) return;
        isProxy.current = result.isProxy;
        setState({ src: result.src, isProxy: result.isProxy, loadError: null });
      },
      (failure) => {
        if (current.current?.id !== v.id) return;
        setState((s) => ({ ...s, loadError: failureText(failure) }));
      },
    );
    // Only a change of video (by id) asks again; other edits of the record do not.
  }, [videoId, sources]);

  const onVideoError = useCallback(() => {
    const v = current.current;
    if (!v || isProxy.current || retried.current) {
      setState((s) => ({ ...s, loadError: UNPLAYABLE_TEXT }));
      return;
    }
    retried.current = true;
    setState((s) => ({ ...s, src: null }));
    sources.ensurePreviewSource(v, { forceProxy: true }).then(
      (result) => {
        if (current.current?.id !== v.id) return;
        isProxy.current = true;
        setState({ src: result.src, isProxy: true, loadError: null });
      },
      (failure) => {
        if (current.current?.id !== v.id) return;
        setState((s) => ({ ...s, loadError: failureText(failure) }));
      },
    );
  }, [sources]);

  return { ...state, onVideoError };
}
