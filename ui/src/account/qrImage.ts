import QRCode from "qrcode";

/** Light-grey modules on a transparent ground: the image sits on the dialog's dark frame. */
export function qrImageDataUrl(payload: string): Promise<string> {
  return QRCode.toDataURL(payload, {
    width: 240,
    margin: 1,
    errorCorrectionLevel: "M",
    color: { dark: "#e5e7eb", light: "#11182700" },
  });
}
