// What the backend reports about itself, its licence texts, and the update check.
import { Button } from "../ui/Button";
import { ModalDialog } from "../ui/Dialog";
import { NoteBanner, Spinner } from "../ui/Feedback";
import { Tab, TabList, TabPanel, Tabs } from "../ui/Tabs";
import {
  ABOUT_TEXTS,
  aboutFields,
  type AboutTextKey,
  checkForUpdates,
  closeAbout,
  useAboutStore,
} from "./about";

const TEXT_TABS: [AboutTextKey, string][] = [
  ["notices", "Library notices"],
  ["sources", "Source code offer"],
];

const MISSING_TEXT: Record<AboutTextKey, string> = {
  notices: "This build carries no library notices; the packaging build adds them to the installed program.",
  sources: "This build carries no source code offer; the packaging build adds it to the installed program.",
};

const LICENCE =
  "Talvo uses Open CASCADE Technology (OCCT) under the GNU Lesser General Public License 2.1 with the Open " +
  "CASCADE exception. OCCT and the other LGPL libraries ship as separate shared libraries, which you may " +
  "replace with your own builds; reverse engineering Talvo to debug such replacements is permitted. The " +
  "source code offer below lists the exact sources.";

function LicenceText({ which }: { which: AboutTextKey }) {
  const info = useAboutStore((s) => s.info);
  const loaded = useAboutStore((s) => s.texts[which]);
  if (!info?.[which]) return <NoteBanner intent="info">{MISSING_TEXT[which]}</NoteBanner>;
  if (!loaded) return <Spinner label="Loading…" />;
  if (loaded.error) return <NoteBanner intent="danger">{loaded.error}</NoteBanner>;
  return (
    <pre
      data-testid={"about-" + which}
      className="zorvi-scrollbar max-h-64 overflow-auto whitespace-pre-wrap rounded-control bg-raised p-2 font-mono text-xs"
    >
      {loaded.text}
    </pre>
  );
}

export function AboutDialog() {
  const open = useAboutStore((s) => s.open);
  const info = useAboutStore((s) => s.info);
  const error = useAboutStore((s) => s.error);
  const update = useAboutStore((s) => s.update);
  if (!open) return null;
  const fields = aboutFields(info);
  const rows: [string, string, string | undefined][] = [
    ["Version", fields.version, "about-version"],
    ["Assistant", fields.assistant, undefined],
    ["Geometry kernel", fields.kernel, "about-kernel"],
    ["Python", fields.python, undefined],
  ];
  return (
    <ModalDialog
      isOpen
      onOpenChange={(isOpen) => !isOpen && closeAbout()}
      title={ABOUT_TEXTS.title}
      label={ABOUT_TEXTS.title}
      size="3xl"
      closeButton={false}
      testId="about-dialog"
      footer={
        <>
          <Button intent="outline" onPress={() => void checkForUpdates()}>
            Check for updates
          </Button>
          <Button onPress={closeAbout}>Close</Button>
        </>
      }
    >
      <div className="flex flex-col gap-3">
        {error ? <NoteBanner intent="danger">{error}</NoteBanner> : null}
        {update !== null ? (
          <div data-testid="about-update">
            <NoteBanner intent="info">{update}</NoteBanner>
          </div>
        ) : null}
        <dl className="zorvi-body-s grid grid-cols-[auto_1fr] gap-x-4 gap-y-1">
          {rows.map(([term, detail, testId]) => (
            <div key={term} className="contents">
              <dt className="text-fg-subtle">{term}</dt>
              <dd className="text-fg" data-testid={testId}>
                {detail}
              </dd>
            </div>
          ))}
        </dl>
        <p>{LICENCE}</p>
        <Tabs aria-label="License documents">
          <TabList aria-label="License documents">
            {TEXT_TABS.map(([key, label]) => (
              <Tab key={key} id={key}>
                {label}
              </Tab>
            ))}
          </TabList>
          {TEXT_TABS.map(([key]) => (
            <TabPanel key={key} id={key} className="pt-2">
              <LicenceText which={key} />
            </TabPanel>
          ))}
        </Tabs>
      </div>
    </ModalDialog>
  );
}
