/** Opens the camera-folder import; usable while an export runs. */
export function CameraFolderButton({ onOpen }: { onOpen(): void }) {
  return (
    <button
      type="button"
      className="dashed-button"
      title="导入视频目录：运动相机 SD 卡 / 文件夹 / 球场视频包（本地文件，不上传）"
      onClick={onOpen}
    >
      📂 导入视频目录（运动相机 SD 卡 / 球场包）…
    </button>
  );
}
