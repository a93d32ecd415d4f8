// Every part of the page plugs itself in here, once, before the frame is drawn:
// the command families, then the parts that fill the frame's slots and provide
// the actions of commands their families cannot import. A part's `install*`
// plugs the whole part in; the registries' `register*` take one entry each.
import { installCommands } from "../commands";
import { installFeatureDialog } from "../dialog/install";
import { installFiles } from "../files/install";
import { installMaterials } from "../materials/install";
import { installFea } from "../fea/install";
import { installViewport } from "../viewport";
import { installSketcher } from "../sketch/install";
import { installRibbon } from "../ribbon/WorkspaceRibbon";
import { installTimeline } from "../timeline/Timeline";
import { installBrowser } from "../browser/BrowserTree";
import { installMenus } from "../browser/Menus";
import { installTabs } from "../tabs/DocumentTabs";
import { installNotes } from "../notes/install";
import { installReports } from "../reports/install";
import { installAssistant } from "../assistant/install";
import { installVersions } from "../versions/install";
import { installParams } from "../params/install";
import { installSheetMetal } from "../sheetmetal/install";
import { installAssembly } from "../assembly/install";
import { installPlugins } from "../plugins/install";
import { installLibrary } from "../library/install";
import { installInspect } from "../inspect/install";
import { installForm } from "../form/install";
import { installCanvas } from "../canvas/install";
import { installPrint } from "../print/install";
import { installDrawing } from "../drawing/install";
import { installPmi } from "../pmi/install";
import { installRouting } from "../routing/install";
import { installOptimise } from "../optimise/install";

let installed = false;

export function installPage(): void {
  if (installed) return;
  installed = true;
  installCommands();
  installFeatureDialog();
  installViewport();
  installSketcher();
  installFiles();
  installMaterials();
  installFea();
  installRibbon();
  installTimeline();
  installBrowser();
  installMenus();
  installTabs();
  installNotes();
  installReports();
  installAssistant();
  installVersions();
  installParams();
  installSheetMetal();
  installAssembly();
  installPlugins();
  installLibrary();
  installInspect();
  installForm();
  installCanvas();
  installPrint();
  installDrawing();
  installPmi();
  installRouting();
  installOptimise();
}
