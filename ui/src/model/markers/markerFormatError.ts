/** A mark document that cannot be read; the message is the text the banner shows. */
export class MarkerFormatError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "MarkerFormatError";
  }
}

export const EMPTY_FILE = "文件内容为空";
export const UNKNOWN_FILE = "无法识别的打点文件：仅支持 .kest（v3/v4 加密）或 timeline JSON";
export const UNKNOWN_TIMELINE = "无法识别的 Timeline v2 打点事件";
export const UNKNOWN_JSON = "无法识别的 JSON 格式";
export const CLOUD_NO_MARKS = "该球局没有云端打点数据（timelineEventsJson 为空）";
export const CLOUD_NOT_ARRAY = "timelineEventsJson 不是事件数组";
