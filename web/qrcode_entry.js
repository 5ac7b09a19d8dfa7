// The QR code library of the page's "Link teilen" (the npm package
// qrcode), bundled by the site's build into qrcode.js; the page loads it
// when it first shows a link. Gives window.simQrCode(text): a promise of
// the QR code of text as an SVG document.
import QRCode from 'qrcode';

window.simQrCode = function(text) {
  return QRCode.toString(text, {type: 'svg', errorCorrectionLevel: 'M', margin: 4});
};
