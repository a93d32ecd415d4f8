// Document files written by the development backend itself: each a new document
// exported as a .kelda file, for launches that open a file from the command line.
import fs from "node:fs";

// JSON-RPC calls over an open socket to the backend, each answered by its id.
function requests(ws) {
  let id = 0;
  return (method, params) =>
    new Promise((resolve, reject) => {
      const n = ++id;
      const onMessage = (data) => {
        const m = JSON.parse(data.toString());
        if (m.id !== n) return;
        ws.off("message", onMessage);
        if (m.error) reject(new Error(m.error.message));
        else resolve(m.result);
      };
      ws.on("message", onMessage);
      ws.send(JSON.stringify({ jsonrpc: "2.0", id: n, method, params }));
    });
}

/** Writes each [file, name] pair as a new document of that name. */
export async function exportDocuments(ws, named) {
  const request = requests(ws);
  for (const [file, name] of named) {
    const { doc_id } = await request("doc.create", { name });
    const exported = await request("exchange.export", {
      doc_id,
      format: "kelda",
    });
    fs.writeFileSync(file, Buffer.from(exported.data, "base64"));
  }
}
